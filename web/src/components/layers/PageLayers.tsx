import { NotificationToasts } from "./NotificationToasts";
import { LoadingOverlay } from "./LoadingOverlay";
import { ModalDialog } from "./ModalDialog";
import { LayerBoundary } from "./LayerBoundary";
import { NotificationStore } from "../../stores/notification";
import { clearLoading } from "../../stores/loading";
import { ModalStore } from "../../stores/modal";

const clearNotifications = () => NotificationStore.setState({ notis: [] });
const clearModal = () => ModalStore.getState().clear();

/** The toasts, the loading overlay and the dialog over every route, each behind its own boundary. */
export function PageLayers() {
  return (
    <>
      <LayerBoundary onFault={clearNotifications}>
        <NotificationToasts />
      </LayerBoundary>
      <LayerBoundary onFault={clearLoading}>
        <LoadingOverlay />
      </LayerBoundary>
      <LayerBoundary onFault={clearModal}>
        <ModalDialog />
      </LayerBoundary>
    </>
  );
}
