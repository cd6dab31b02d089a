import { Helmet } from "react-helmet";
import { useIsMacOS } from "../stores/platform";

const scrollBars = `
::-webkit-scrollbar { width: 8px; height: 8px; }
::-webkit-scrollbar-track { background: transparent; }
::-webkit-scrollbar-thumb {
  background-color: rgb(255 255 255 / 0.4);
  border-radius: 4px;
  border: 2px solid transparent;
  background-clip: content-box;
}
::-webkit-scrollbar-thumb:hover { background-color: rgb(255 255 255 / 0.6); }
`;

export function globalStyle(mac: boolean): string {
  const frame = `html, body {
  margin: 0;
  border: 0;
  padding: 0;
  contain: content;
  background: transparent;
  overflow: hidden;
  border-radius: ${mac ? 10 : 8}px;
}`;
  return mac ? frame : frame + scrollBars;
}

/** Corners matching the transparent window, and the scroll bars. */
export function GlobalStyle() {
  const mac = useIsMacOS();
  return (
    <Helmet>
      <style>{globalStyle(mac)}</style>
    </Helmet>
  );
}
