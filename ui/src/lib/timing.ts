// Periods of the interface's timers, in milliseconds.
export const REFRESH_MS = 5000;
export const UPDATE_CHECK_MS = 600000;
export const CLOCK_MS = 1000;
export const PROFILE_MESSAGE_MS = 3000;
