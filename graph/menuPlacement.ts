// Where a drop-down menu goes on screen: under its button when it fits, else above it, always
// inside the window. The menu is placed in window coordinates, so no scrolling card clips it.

export interface AnchorBox {
  left: number;
  top: number;
  bottom: number;
}

export interface MenuPlace {
  left: number;
  top: number;
}

const gap = 4;
const margin = 8;

export function menuPlace(
  anchor: AnchorBox,
  menu: { width: number; height: number },
  view: { width: number; height: number },
): MenuPlace {
  const left = Math.max(margin, Math.min(anchor.left, view.width - menu.width - margin));
  const below = anchor.bottom + gap;
  const above = anchor.top - gap - menu.height;
  const roomBelow = view.height - margin - below;
  const roomAbove = anchor.top - gap - margin;
  let top: number;
  if (menu.height <= roomBelow) top = below;
  else if (menu.height <= roomAbove) top = above;
  // Fits neither way: take the side with more room, pinned inside the window.
  else top = roomBelow >= roomAbove ? Math.max(margin, view.height - margin - menu.height) : margin;
  return { left, top };
}
