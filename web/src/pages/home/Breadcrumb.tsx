import { Fragment } from "react";
import { Link, useLocation } from "@tanstack/react-router";
import { ROOT_CRUMB, crumbsOf } from "./breadcrumbs";

/** Where the page is: one link per segment of the current path. */
export function Breadcrumb() {
  const { pathname } = useLocation();
  const crumbs = crumbsOf(pathname);
  return (
    <nav
      aria-label="breadcrumb"
      className="flex h-full items-center rounded-lg px-2 transition-colors duration-200 ease-smooth hover:bg-white/5"
    >
      {crumbs.length === 0 ? (
        <span className="font-medium">{ROOT_CRUMB}</span>
      ) : (
        crumbs.map((crumb, index) => (
          <Fragment key={crumb.to}>
            {index > 0 && <span className="text-white/50">/</span>}
            <Link
              to={crumb.to}
              draggable={false}
              className="px-1.5 font-medium transition-colors duration-200 ease-gentle hover:text-primary"
            >
              {crumb.label}
            </Link>
          </Fragment>
        ))
      )}
    </nav>
  );
}
