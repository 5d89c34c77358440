// A scripted stand-in for the host, installed as the bridge's transport.
// Each command answers from `replies`: a value (sent as {"ok":true}), an
// `Err` (sent as {"ok":false}), or a function of the arguments returning
// either, possibly as a promise. Unknown commands are refused.

import { setTransport } from '$lib/bridge';

export class Err {
	constructor(readonly error: string) {}
}

export type Reply = unknown | Err | ((args: Record<string, unknown>) => unknown);

export interface Call {
	cmd: string;
	args: Record<string, unknown>;
}

export interface FakeHost {
	calls: Call[];
	replies: Record<string, Reply>;
	count(cmd: string): number;
	argsOf(cmd: string): Record<string, unknown>[];
}

export function installFakeHost(replies: Record<string, Reply> = {}): FakeHost {
	const host: FakeHost = {
		calls: [],
		replies,
		count: (cmd) => host.calls.filter((c) => c.cmd === cmd).length,
		argsOf: (cmd) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args)
	};
	setTransport(async ({ cmd, args }) => {
		host.calls.push({ cmd, args });
		if (!(cmd in host.replies)) return JSON.stringify({ ok: false, error: `unknown command ${cmd}` });
		const reply = host.replies[cmd];
		const value = await (typeof reply === 'function' ? reply(args) : reply);
		return JSON.stringify(value instanceof Err ? { ok: false, error: value.error } : { ok: true, value });
	});
	return host;
}

/** A reply that stays pending until `resolve` is called. */
export function deferred<T = unknown>() {
	let resolve!: (value: T) => void;
	const promise = new Promise<T>((r) => (resolve = r));
	return { promise, resolve };
}

export const user = {
	id: '0c2f1f5e-8d4b-4d7e-9d8a-2f1b3c4d5e6f',
	email: 'ann@example.com',
	name: 'Ann Blue',
	company: 'Northwind' as string | null,
	created_at: '2025-03-14T09:26:53+00:00',
	endpoints: 0,
	team_size: 1
};

export const signedIn = () => ({ logged_in: true, user: { ...user }, session_token: 'token-1' });
export const signedOut = () => ({ logged_in: false, user: null, session_token: null });
