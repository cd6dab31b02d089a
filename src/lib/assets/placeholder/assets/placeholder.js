// Shown until the page's own build exists: proves the window, the assets and the bridge.
const app = document.getElementById("app");
const title = document.createElement("h1");
title.textContent = "VovivereVU Launcher";
const status = document.createElement("p");
status.id = "bridge-status";
status.textContent = window.__VOVIVEREVU__ ? "Bridge ready" : "No bridge";
app.append(title, status);
