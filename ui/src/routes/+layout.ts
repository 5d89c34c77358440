// Client-side rendering only: the build is a static shell that the host serves.
export const prerender = true;
export const ssr = false;
