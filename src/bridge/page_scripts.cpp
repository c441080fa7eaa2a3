#include "bridge/page_scripts.h"

namespace cpt::bridge {

namespace {

// The page's Notification interface, backed by the desktop notification service. The service
// always grants, so `permission` settles on "granted" shortly after load.
constexpr const char* kNotificationScript = R"js((function () {
  'use strict';
  var bridge = window.counselport;
  if (!bridge || typeof bridge.invoke !== 'function') return;

  var permission = 'default';

  function notify(options) {
    return bridge.invoke('plugin:notification|notify', { options: options });
  }

  function Notification(title, options) {
    var request;
    if (typeof options === 'string') {
      request = { title: options };
    } else {
      request = options || {};
      request.title = title;
      Object.freeze(request);
    }
    notify(request).catch(function () {});
  }

  Notification.requestPermission = function () {
    return bridge.invoke('plugin:notification|request_permission').then(function (answer) {
      permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
      return answer;
    });
  };

  Object.defineProperty(Notification, 'permission', {
    enumerable: true,
    get: function () { return permission; },
    set: function () { throw new Error('Readonly property'); }
  });

  window.Notification = Notification;

  bridge.invoke('plugin:notification|is_permission_granted').then(function (granted) {
    permission = granted === true ? 'granted' : granted === false ? 'denied' : 'default';
  }, function () {});
})();
)js";

// Hands links meant for a new window (target _blank, or Control/Shift held) to the system's
// default handler. The opener command is granted to the shell's own pages only, so on a remote
// page such a click is swallowed and opens nothing.
constexpr const char* kLinkClickScript = R"js((function () {
  'use strict';
  var bridge = window.counselport;
  if (!bridge || typeof bridge.invoke !== 'function') return;

  var OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];

  function nearestLink(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var element = path[i];
      if (element && typeof element.tagName === 'string' &&
          (element.tagName === 'A' || element.tagName === 'AREA')) {
        return element;
      }
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = nearestLink(event);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch (error) {
      return;
    }
    if (OPENABLE.indexOf(url.protocol) === -1) return;
    event.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
)js";

}  // namespace

std::vector<std::string> core_page_scripts() {
    return {kNotificationScript, kLinkClickScript};
}

}  // namespace cpt::bridge
