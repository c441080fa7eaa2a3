// Times sequential awaited bridge calls and posts the samples to the bench server. Runs in the
// page's world, or in an isolated world when the floor program injects it there.
const WARMUP_CALLS = 500;
const TIMED_CALLS = 10000;

// What the shell's relay sends for a focus call, so that the echo carries a message of that size.
const ECHO_MESSAGE = JSON.stringify({
  command: 'desktop_focus_main_window', args: '{}', frame_url: location.href,
});

function caseCalls(mode) {
  const echo = () => window.webkit.messageHandlers.echo.postMessage(ECHO_MESSAGE);
  const invoke = (command) => () => window.counselport.invoke(command, {});
  switch (mode) {
    case 'floor-page': return { 'floor (page world)': echo };
    case 'floor-isolated': return { 'floor (isolated world)': echo };
    case 'transport': return { 'transport, null handler': invoke('desktop_focus_main_window') };
    case 'shell': return {
      'desktop_focus_main_window': invoke('desktop_focus_main_window'),
      'rejected (reload_main_webview)': invoke('reload_main_webview'),
    };
    default: return {};
  }
}

// How the call ended, so that the driver can tell a refused focus from a real one.
async function outcome(call) {
  try {
    return { resolved: (await call()) ?? null };
  } catch (error) {
    return { rejected: String(error) };
  }
}

// The smallest step of performance.now(), in microseconds: the samples' resolution.
function clockStep() {
  let step = Infinity;
  const start = performance.now();
  let last = start;
  while (performance.now() - start < 20) {
    const now = performance.now();
    if (now !== last) step = Math.min(step, now - last);
    last = now;
  }
  return step * 1000;
}

async function timeCalls(call) {
  for (let i = 0; i < WARMUP_CALLS; i++) await call().catch(() => {});
  const samples = new Float64Array(TIMED_CALLS);
  for (let i = 0; i < TIMED_CALLS; i++) {
    const start = performance.now();
    try { await call(); } catch (_) { /* the refused case rejects every time */ }
    samples[i] = (performance.now() - start) * 1000;
  }
  return Array.from(samples);
}

async function startBench(mode) {
  const clockStepMicros = clockStep();
  for (const [name, call] of Object.entries(caseCalls(mode))) {
    const first = await outcome(call);
    const samples = await timeCalls(call);
    await fetch('/results', {
      method: 'POST',
      body: JSON.stringify({ case: name, outcome: first, clockStepMicros, samples }),
    });
  }
  document.title = 'bench-done';
}
