import { Component, type ReactNode } from "react";

interface LayerBoundaryProps {
  children: ReactNode;
  /** Puts the layer's store back to a state in which the layer draws nothing. */
  onFault(): void;
}

/**
 * Keeps a drawing fault of one page-wide layer from taking the rest of the window with it. React
 * writes the fault to the console; the layer's store is cleared and the layer drawn again.
 */
export class LayerBoundary extends Component<LayerBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch() {
    this.props.onFault();
    this.setState({ failed: false });
  }

  render() {
    return this.state.failed ? null : this.props.children;
  }
}
