import { afterEach, describe, expect, it } from 'vitest';
import { setTransport, type Transport } from './bridge';
import * as client from './client';
import { Err, installFakeHost, signedIn } from './testing/fakeHost';

afterEach(() => {
	setTransport();
	delete window.webkit;
});

const loggedOut = { logged_in: false, user: null, session_token: null };

// Every wrapper with the fallback it must return when its call fails.
const wrappers: [string, () => Promise<unknown>, unknown][] = [
	['get_status', client.getStatus, { domains: [], enabled_domains: 0, total_modules: 0, uptime_secs: 0 }],
	['get_alerts', client.getAlerts, { alerts: [], total: 0, critical: 0, high: 0 }],
	[
		'get_metrics',
		client.getMetrics,
		{ total_budget: 0, total_used: 0, utilization_percent: 0, process_rss: 0, process_vms: 0 }
	],
	['get_auth_state', client.getAuthState, loggedOut],
	['logout', client.logout, loggedOut],
	[
		'check_for_update',
		client.checkForUpdate,
		{ current_version: '0.0.0', latest_version: '0.0.0', update_available: false, download_url: '', release_notes: '' }
	]
];

const accountWrappers: [string, () => Promise<unknown>][] = [
	['login', () => client.login('a@b.c', 'pw')],
	['signup', () => client.signup('a@b.c', 'pw', 'Ann', '')],
	['update_profile', () => client.updateProfile('Ann', '')],
	['oauth_login', () => client.oauthLogin('GitHub')]
];

// Ways a call can fail, each with the message the failure result carries.
const failures: [string, Transport, string][] = [
	['host refuses', async () => JSON.stringify({ ok: false, error: 'invalid args `email` for command `login`' }), 'invalid args `email` for command `login`'],
	['promise rejects with text', () => Promise.reject('boom'), 'boom'],
	['promise rejects with an Error', () => Promise.reject(new Error('lost')), 'lost'],
	['reply is not JSON', async () => '{"ok":tru', 'Unreadable reply from the host'],
	['reply has no ok flag', async () => JSON.stringify({ value: 1 }), 'Unreadable reply from the host'],
	['ok with a value of the wrong shape', async () => JSON.stringify({ ok: true, value: null }), 'Unreadable reply from the host']
];

describe('command client fallbacks', () => {
	describe.each(failures)('when the %s', (_, transport) => {
		it.each(wrappers)('%s returns its fallback', async (_cmd, call, fallback) => {
			setTransport(transport);
			await expect(call()).resolves.toEqual(fallback);
		});
	});

	describe.each(failures)('when the %s', (_, transport, message) => {
		it.each(accountWrappers)('%s returns the failure result with the error text', async (_cmd, call) => {
			setTransport(transport);
			await expect(call()).resolves.toEqual({ success: false, message, state: loggedOut });
		});
	});

	it('treats a missing bridge as a failed call', async () => {
		expect(window.webkit).toBeUndefined();
		await expect(client.getStatus()).resolves.toEqual(wrappers[0][2]);
		await expect(client.login('a@b.c', 'pw')).resolves.toMatchObject({ success: false, message: 'Command bridge unavailable' });
	});

	it('returns a fresh fallback each time, so a view cannot poison the next one', async () => {
		setTransport(() => Promise.reject('x'));
		const first = await client.getAlerts();
		first.alerts.push({ timestamp: 1, severity: 'High', domain: 'd', component: 'c', title: 't', details: '' });
		expect((await client.getAlerts()).alerts).toEqual([]);
	});
});

describe('command client on success', () => {
	it('talks to the webkit handler and unwraps its JSON reply', async () => {
		const posted: unknown[] = [];
		window.webkit = {
			messageHandlers: {
				kavranel: {
					postMessage: async (m: unknown) => {
						posted.push(m);
						return JSON.stringify({ ok: true, value: signedIn() });
					}
				}
			}
		};
		await expect(client.getAuthState()).resolves.toEqual(signedIn());
		expect(posted).toEqual([{ cmd: 'get_auth_state', args: {} }]);
	});

	it('passes an account reply with success false through unchanged', async () => {
		const reply = { success: false, message: 'Invalid email or password', state: loggedOut };
		installFakeHost({ login: reply });
		await expect(client.login('a@b.c', 'pw')).resolves.toEqual(reply);
	});
});

describe('command arguments', () => {
	it.each([
		['login keeps blanks and case', () => client.login(' Ann@X.io ', ' pw '), 'login', { email: ' Ann@X.io ', password: ' pw ' }],
		['signup sends an empty company as null', () => client.signup('a@b.c', 'secret', ' Ann ', ''), 'signup', { email: 'a@b.c', password: 'secret', name: ' Ann ', company: null }],
		['signup sends an absent company as null', () => client.signup('a@b.c', 'secret', 'Ann'), 'signup', { email: 'a@b.c', password: 'secret', name: 'Ann', company: null }],
		['signup sends a company untrimmed', () => client.signup('a@b.c', 'secret', 'Ann', ' Acme '), 'signup', { email: 'a@b.c', password: 'secret', name: 'Ann', company: ' Acme ' }],
		['update_profile sends empty texts as null', () => client.updateProfile('', ''), 'update_profile', { name: null, company: null }],
		['update_profile sends texts as given', () => client.updateProfile(' Ann ', 'Acme'), 'update_profile', { name: ' Ann ', company: 'Acme' }],
		['oauth_login names the provider', () => client.oauthLogin('Google'), 'oauth_login', { provider: 'Google' }],
		['get_status sends an empty object', () => client.getStatus(), 'get_status', {}]
	])('%s', async (_, call, cmd, args) => {
		const host = installFakeHost({});
		await call();
		expect(host.calls).toEqual([{ cmd, args }]);
	});
});

describe('openUrl', () => {
	it.each([
		['https://example.com/dl', true],
		['http://example.com/dl', false],
		['javascript:alert(1)', false],
		['file:///etc/passwd', false],
		['', false],
		['not a url', false]
	])('%j is opened: %s', async (url, opened) => {
		const host = installFakeHost({ open_url: null });
		await expect(client.openUrl(url)).resolves.toBe(opened);
		expect(host.argsOf('open_url')).toEqual(opened ? [{ url }] : []);
	});

	it('reports a refused open as false', async () => {
		installFakeHost({ open_url: new Err('not allowed') });
		await expect(client.openUrl('https://example.com')).resolves.toBe(false);
	});
});

describe('the entry page\'s early call', () => {
	afterEach(() => {
		delete window.__kvEarly;
	});

	it('answers the first call of its command once, from the reply the entry page asked for', async () => {
		const host = installFakeHost({ get_auth_state: loggedOut });
		window.__kvEarly = { get_auth_state: Promise.resolve(JSON.stringify({ ok: true, value: signedIn() })) };
		expect(await client.getAuthState()).toEqual(signedIn());
		expect(host.count('get_auth_state')).toBe(0);
		expect(await client.getAuthState()).toEqual(loggedOut);
		expect(host.count('get_auth_state')).toBe(1);
	});

	it('gives a failed early call its fallback, and is never used for another command or with arguments', async () => {
		const host = installFakeHost({ get_status: { domains: [], enabled_domains: 0, total_modules: 0, uptime_secs: 0 }, logout: loggedOut });
		window.__kvEarly = { get_auth_state: Promise.resolve(JSON.stringify({ ok: false, error: 'no' })) };
		expect(await client.getAuthState()).toEqual(loggedOut);
		window.__kvEarly = { logout: Promise.resolve(JSON.stringify({ ok: true, value: signedIn() })) };
		await client.getStatus();
		expect(host.count('get_status')).toBe(1);
		window.__kvEarly = { update_profile: Promise.resolve(JSON.stringify({ ok: true, value: { success: true, message: 'early', state: signedIn() } })) };
		installFakeHost({ update_profile: { success: true, message: 'asked', state: signedIn() } });
		expect((await client.updateProfile('Ann', null)).message).toBe('asked');
	});
});
