// The one way out of the page: the host's script message handler "kavranel".
//
// A call posts { cmd, args } and the host answers with a JSON text, either
// {"ok":true,"value":...} or {"ok":false,"error":"..."}. `invoke` resolves
// with the value and rejects with an Error carrying the host's error text for
// every other outcome (refusal, rejected promise, no bridge, unreadable reply).
// Tests swap the transport with `setTransport`.

export type Transport = (message: { cmd: string; args: Record<string, unknown> }) => Promise<unknown>;

interface ReplyHandler {
	postMessage(message: unknown): Promise<unknown>;
}

declare global {
	interface Window {
		webkit?: { messageHandlers?: { kavranel?: ReplyHandler } };
		// Calls that the entry page sent before the modules loaded (app.html), by command.
		__kvEarly?: Record<string, Promise<unknown> | undefined>;
	}
}

/** The entry page's pending call of `cmd`, taken once, for a call without arguments. */
function takeEarly(cmd: string, args: Record<string, unknown>): Promise<unknown> | undefined {
	const early = typeof window === 'undefined' ? undefined : window.__kvEarly;
	const reply = early?.[cmd];
	if (!reply || Object.keys(args).length > 0) return undefined;
	delete early[cmd];
	return reply;
}

export class BridgeError extends Error {
	override name = 'BridgeError';
}

function webkitTransport(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown> {
	const handler = typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.kavranel;
	if (!handler || typeof handler.postMessage !== 'function') {
		return Promise.reject(new BridgeError('Command bridge unavailable'));
	}
	return handler.postMessage(message);
}

let transport: Transport = webkitTransport;

/** Replaces the transport (tests, development harness); no argument restores the host's. */
export function setTransport(next?: Transport): void {
	transport = next ?? webkitTransport;
}

/** Reads the host's reply envelope; throws BridgeError when the call did not succeed. */
export function unwrapReply(raw: unknown): unknown {
	let reply: unknown = raw;
	if (typeof raw === 'string') {
		try {
			reply = JSON.parse(raw);
		} catch {
			throw new BridgeError('Unreadable reply from the host');
		}
	}
	if (typeof reply !== 'object' || reply === null) {
		throw new BridgeError('Unreadable reply from the host');
	}
	const envelope = reply as { ok?: unknown; value?: unknown; error?: unknown };
	if (envelope.ok === true) return envelope.value;
	if (envelope.ok === false) {
		throw new BridgeError(typeof envelope.error === 'string' ? envelope.error : String(envelope.error));
	}
	throw new BridgeError('Unreadable reply from the host');
}

/**
 * A Performance API mark for the start-up timeline that the benchmark build reads; the first of
 * each name only, so that the polling adds nothing.
 */
const marked = new Set<string>();
export function markOnce(name: string): void {
	if (marked.has(name)) return;
	marked.add(name);
	globalThis.performance?.mark?.(name);
}

/**
 * `markOnce(name)` once the next frame has been painted: a frame callback runs before its frame is
 * painted, so the callback of the frame after it is the first moment that frame is on screen.
 */
export function markAfterNextPaint(name: string): void {
	const frame = globalThis.requestAnimationFrame;
	if (frame) frame(() => frame(() => markOnce(name)));
}

export async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
	markOnce(`ui: call ${cmd}`);
	const raw = await (takeEarly(cmd, args) ?? transport({ cmd, args }));
	markOnce(`ui: reply ${cmd}`);
	return unwrapReply(raw);
}

/** The text of a failed call, as shown to the user. */
export function errorText(reason: unknown): string {
	if (reason instanceof Error) return reason.message;
	if (typeof reason === 'string') return reason;
	try {
		return JSON.stringify(reason) ?? String(reason);
	} catch {
		return String(reason);
	}
}
