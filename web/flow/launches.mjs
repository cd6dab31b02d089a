// The launch command for the flows, run after the fake bridge: launch requests are recorded; the
// answer is the scenario's, 300 ms later or when the test lets it go (`holdLaunch`).
export const RECORD_LAUNCHES = `(() => {
  const bridge = window.__VOVIVEREVU__;
  const invoke = bridge.invoke.bind(bridge);
  window.__launches = [];
  bridge.invoke = async (command, args) => {
    if (command !== "launch") return invoke(command, args);
    window.__launches.push(JSON.stringify(args));
    // A held launch answers when the test lets it go.
    await new Promise((resolve) => {
      window.__answerLaunch = resolve;
      if (!window.__flowScenario.holdLaunch) setTimeout(resolve, 300);
    });
    if (window.__flowScenario.launchFailure !== undefined) throw window.__flowScenario.launchFailure;
    return null;
  };
})();`;
