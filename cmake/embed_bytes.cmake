# cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DSYMBOL=<qualified name> -DHEADER=<include> -P embed_bytes.cmake
#
# Writes a C++ source defining SYMBOL (declared in HEADER as std::span<const unsigned char>) as
# the bytes of INPUT, so that a file the executable cannot do without travels inside it.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(namespace ${CMAKE_MATCH_1})
set(name ${CMAKE_MATCH_2})
file(WRITE ${OUTPUT}.tmp
     "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\n"
     "namespace ${namespace} {\n\nnamespace {\nconst unsigned char kBytes[] = {\n    ${bytes}\n};\n"
     "}  // namespace\n\nconst std::span<const unsigned char> ${name}(kBytes, sizeof kBytes);\n\n"
     "}  // namespace ${namespace}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
