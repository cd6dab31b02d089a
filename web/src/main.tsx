import "./styles/index.css";
import { renderApp } from "./renderApp";

renderApp();
