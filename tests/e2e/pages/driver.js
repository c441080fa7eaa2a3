// Lets the test run scripts in this page: each script is the body of an async function whose
// return value goes back to the test as JSON. A script that leaves the page should do so after
// its answer has gone out (setTimeout), or the answer is lost with the page.
(() => {
  const run = async (script) => {
    try {
      const value = await new Function('return (async () => {' + script + '})();')();
      return JSON.stringify({ ok: true, value: value === undefined ? null : value });
    } catch (error) {
      return JSON.stringify({ ok: false, error: String(error) });
    }
  };
  const poll = async () => {
    for (;;) {
      try {
        const response = await fetch('/driver/next', { cache: 'no-store' });
        if (response.status === 200) {
          const { id, script } = await response.json();
          const ack = await fetch('/driver/ack?id=' + id, { method: 'POST' });
          if (!ack.ok) continue;
          const answer = await run(script);
          await fetch('/driver/result?id=' + id, { method: 'POST', body: answer });
        }
      } catch (_) {
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
    }
  };
  poll();
})();
