// Every timer and every reading of the time in the interface goes through
// here. The functions look up the global timer functions on each call, so a
// test that installs fake timers drives the whole interface from this module.

export type Cancel = () => void;

/** Milliseconds since the Unix epoch. */
export function now(): number {
	return Date.now();
}

/** Runs `fn` every `ms` milliseconds until the returned function is called. */
export function every(ms: number, fn: () => void): Cancel {
	const handle = globalThis.setInterval(fn, ms);
	return () => globalThis.clearInterval(handle);
}

/** Runs `fn` once after `ms` milliseconds unless the returned function is called first. */
export function after(ms: number, fn: () => void): Cancel {
	const handle = globalThis.setTimeout(fn, ms);
	return () => globalThis.clearTimeout(handle);
}
