import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/bridge';
import { deferred, Err, installFakeHost, signedIn, user, type Reply } from '$lib/testing/fakeHost';
import MainPage from './MainPage.svelte';

const START = new Date(2024, 0, 1, 23, 59, 58).getTime();

beforeEach(() => {
	vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
	vi.setSystemTime(START);
});

afterEach(() => {
	vi.useRealTimers();
	setTransport();
});

const domain = (id: string, enabled = true, module_count = 3) => ({ domain: id, display_name: `${id} name`, enabled, module_count });
const alert = (i: number, severity = 'Medium', ageSecs = 0) => ({
	timestamp: Math.floor(START / 1000) - ageSecs,
	severity,
	domain: 'dns',
	component: `comp-${i}`,
	title: `title ${i}`,
	details: `details ${i}`
});

function engine(overrides: Record<string, Reply> = {}): Record<string, Reply> {
	return {
		get_status: { domains: [domain('network'), domain('dns', false, 1)], enabled_domains: 1, total_modules: 4, uptime_secs: 3661 },
		get_alerts: { alerts: [], total: 0, critical: 0, high: 0 },
		get_metrics: { total_budget: 536870912, total_used: 0, utilization_percent: 0.0, process_rss: 1048576, process_vms: 4194304 },
		get_auth_state: signedIn(),
		check_for_update: { current_version: '0.2.0', latest_version: '0.2.0', update_available: false, download_url: '', release_notes: '' },
		...overrides
	};
}

async function mount(replies: Record<string, Reply> = engine()) {
	const host = installFakeHost(replies);
	const reload = vi.fn();
	const view = render(MainPage, { props: { reload } });
	await vi.advanceTimersByTimeAsync(0);
	return { host, reload, view };
}

const text = (testId: string) => screen.getByTestId(testId).textContent?.replace(/\s+/g, ' ').trim();
const click = async (testId: string) => {
	await fireEvent.click(screen.getByTestId(testId));
	await vi.advanceTimersByTimeAsync(0);
};
const type = async (id: string, value: string) => {
	const input = document.getElementById(id) as HTMLInputElement;
	input.value = value;
	await fireEvent.input(input);
};

describe('timers', () => {
	it('runs a refresh cycle at mount and every 5 seconds, the four queries in order', async () => {
		const { host } = await mount();
		const cycle = ['get_status', 'get_alerts', 'get_metrics', 'get_auth_state'];
		expect(host.calls.map((c) => c.cmd).filter((c) => cycle.includes(c))).toEqual(cycle);
		await vi.advanceTimersByTimeAsync(4999);
		expect(host.count('get_status')).toBe(1);
		await vi.advanceTimersByTimeAsync(1);
		expect(host.count('get_status')).toBe(2);
		await vi.advanceTimersByTimeAsync(15000);
		expect(cycle.map((c) => host.count(c))).toEqual([5, 5, 5, 5]);
	});

	it('starts cycles on time even while an earlier one waits for its reply', async () => {
		const { host } = await mount(engine({ get_status: () => new Promise(() => {}) }));
		await vi.advanceTimersByTimeAsync(10000);
		expect(host.count('get_status')).toBe(3);
		expect(host.count('get_alerts')).toBe(0);
	});

	it('checks for an update at mount and then every 600 seconds', async () => {
		const { host } = await mount();
		expect(host.count('check_for_update')).toBe(1);
		await vi.advanceTimersByTimeAsync(599999);
		expect(host.count('check_for_update')).toBe(1);
		await vi.advanceTimersByTimeAsync(1);
		expect(host.count('check_for_update')).toBe(2);
		await vi.advanceTimersByTimeAsync(600000);
		expect(host.count('check_for_update')).toBe(3);
	});

	it('ticks the header clock every second on a 24-hour clock', async () => {
		await mount();
		expect(text('header-clock')).toBe('23:59:58');
		await vi.advanceTimersByTimeAsync(1000);
		expect(text('header-clock')).toBe('23:59:59');
		await vi.advanceTimersByTimeAsync(1000);
		expect(text('header-clock')).toBe('00:00:00');
	});

	it('moves the uptime only when a status reply arrives', async () => {
		let uptime = 59;
		await mount(engine({ get_status: () => ({ domains: [], enabled_domains: 0, total_modules: 0, uptime_secs: uptime }) }));
		expect(text('header-uptime')).toBe('up 0m 59s');
		uptime = 3600;
		await vi.advanceTimersByTimeAsync(4000);
		expect(text('header-uptime')).toBe('up 0m 59s');
		await vi.advanceTimersByTimeAsync(1000);
		expect(text('header-uptime')).toBe('up 1h 0m 0s');
	});

	it('reads the age of an alert when a refresh redraws the list, not on every clock tick', async () => {
		await mount(engine({ get_alerts: () => ({ alerts: [alert(0, 'High', 55)], total: 1, critical: 0, high: 1 }) }));
		const age = () => screen.getByTestId('recent-alert').querySelector('.font-mono')?.textContent?.trim();
		expect(age()).toBe('just now');
		await vi.advanceTimersByTimeAsync(4000); // 59 s old by now, and the clock has ticked
		expect(age()).toBe('just now');
		await vi.advanceTimersByTimeAsync(1000); // the refresh at 5 s finds it 60 s old
		expect(age()).toBe('1m ago');
	});

	it('stops every timer when the page goes away', async () => {
		const { host, view } = await mount();
		await click('nav-account');
		await click('save-profile');
		const calls = host.calls.length;
		view.unmount();
		await vi.advanceTimersByTimeAsync(1_200_000);
		expect(host.calls.length).toBe(calls);
		expect(vi.getTimerCount()).toBe(0);
	});
});

describe('profile form', () => {
	it('shows the reply message for 3 seconds; an earlier save clears a later message', async () => {
		let n = 0;
		await mount(engine({ update_profile: () => ({ success: true, message: `saved ${++n}`, state: signedIn() }) }));
		await click('nav-account');
		await click('save-profile');
		expect(text('profile-message')).toBe('saved 1');
		await vi.advanceTimersByTimeAsync(2000);
		await click('save-profile');
		expect(text('profile-message')).toBe('saved 2');
		await vi.advanceTimersByTimeAsync(1000); // the first save's timer fires
		expect(screen.queryByTestId('profile-message')).toBeNull();
	});

	it('shows a failure text in the same place and keeps the shown profile', async () => {
		const { host } = await mount(engine({ update_profile: new Err('Not signed in') }));
		await click('nav-account');
		await type('edit-name', 'New Name');
		await type('edit-company', '');
		await click('save-profile');
		expect(host.argsOf('update_profile')).toEqual([{ name: 'New Name', company: null }]);
		expect(text('profile-message')).toBe('Not signed in');
		expect(text('profile-name')).toBe(user.name);
		await vi.advanceTimersByTimeAsync(3000);
		expect(screen.queryByTestId('profile-message')).toBeNull();
	});

	it('takes the saved state from a successful reply', async () => {
		const saved = { ...signedIn(), user: { ...user, name: 'Renamed' } };
		await mount(engine({ update_profile: { success: true, message: 'Profile updated', state: saved } }));
		await click('nav-account');
		await click('save-profile');
		expect(text('profile-name')).toBe('Renamed');
	});

	it('refills an emptied field from the stored profile at the next refresh', async () => {
		await mount(engine({ get_auth_state: { ...signedIn(), user: { ...user, company: null } } }));
		await click('nav-account');
		const name = document.getElementById('edit-name') as HTMLInputElement;
		const company = document.getElementById('edit-company') as HTMLInputElement;
		expect([name.value, company.value]).toEqual([user.name, '']);
		await type('edit-name', '');
		await type('edit-company', 'Typed Co');
		await vi.advanceTimersByTimeAsync(5000);
		expect([name.value, company.value]).toEqual([user.name, 'Typed Co']);
	});
});

describe('sign-out', () => {
	it.each([
		['answers', signedIn()],
		['fails', new Err('store locked')]
	])('reloads the page after logout %s', async (_, reply) => {
		const answer = deferred();
		const { reload } = await mount(engine({ logout: () => answer.promise.then(() => reply) }));
		await click('nav-account');
		await click('sign-out');
		expect(reload).not.toHaveBeenCalled();
		answer.resolve(undefined);
		await vi.advanceTimersByTimeAsync(0);
		expect(reload).toHaveBeenCalledTimes(1);
	});
});

describe('update banner', () => {
	const published = { current_version: '0.2.0', latest_version: '0.3.0', update_available: true, download_url: 'https://example.com/get', release_notes: 'Notes <b>here</b>' };

	it('shows the update, opens its https address, and stays closed once dismissed', async () => {
		const { host } = await mount(engine({ check_for_update: published, open_url: null }));
		expect(text('update-text')).toBe('Update available — v0.3.0');
		expect(text('update-notes')).toBe('Notes <b>here</b>');
		await click('update-download');
		expect(host.argsOf('open_url')).toEqual([{ url: 'https://example.com/get' }]);
		await click('update-dismiss');
		expect(screen.queryByTestId('update-banner')).toBeNull();
		await vi.advanceTimersByTimeAsync(600000);
		expect(host.count('check_for_update')).toBe(2);
		expect(screen.queryByTestId('update-banner')).toBeNull();
	});

	it('disappears while a later check fails and comes back when it succeeds', async () => {
		let reply: Reply = published;
		await mount(engine({ check_for_update: () => reply }));
		expect(screen.queryByTestId('update-banner')).not.toBeNull();
		reply = new Err('offline');
		await vi.advanceTimersByTimeAsync(600000);
		expect(screen.queryByTestId('update-banner')).toBeNull();
		reply = published;
		await vi.advanceTimersByTimeAsync(600000);
		expect(screen.queryByTestId('update-banner')).not.toBeNull();
	});

	it('never hands a non-https address to the host', async () => {
		const { host } = await mount(engine({ check_for_update: { ...published, download_url: 'javascript:alert(1)' }, open_url: null }));
		await click('update-download');
		expect(host.count('open_url')).toBe(0);
	});
});

describe('piece by piece', () => {
	const drawn = () => getComputedStyle(screen.getByTestId('main-page')).display !== 'none';
	const pieces = () => ({
		header: `${text('header-domains')} | ${text('header-modules')} | ${text('header-uptime')}`,
		alerts: text('stat-alerts'),
		memory: text('stat-memory'),
		core: text('core-state'),
		avatar: text('nav-account')
	});
	const initial = {
		header: '0 domains | 0 modules | up 0m 0s',
		alerts: 'Alerts 0 all clear',
		memory: 'Process Memory 0 B RSS — 0 B virtual',
		core: 'kavranel-core init...',
		avatar: '?'
	};

	it('is drawn at mount with the initial states, each replaced as soon as its own reply arrives', async () => {
		const replies = engine({ get_alerts: { alerts: [alert(0, 'Critical'), alert(1, 'Critical')], total: 2, critical: 2, high: 0 } });
		// query, what its reply changes on the page
		const steps = [
			['get_status', { header: '1 domains | 4 modules | up 1h 1m 1s' }],
			['get_alerts', { alerts: 'Alerts 2 2 critical' }],
			['get_metrics', { memory: 'Process Memory 1.0 MB RSS — 4.0 MB virtual', core: 'kavranel-core ready' }],
			['get_auth_state', { avatar: 'AB' }]
		] as const;
		const held = Object.fromEntries(steps.map(([cmd]) => [cmd, deferred()]));
		await mount({ ...replies, ...Object.fromEntries(steps.map(([cmd]) => [cmd, () => held[cmd].promise])) });
		expect(drawn()).toBe(true);
		expect(pieces()).toEqual(initial);

		let expected: Record<string, string | undefined> = { ...initial };
		for (const [cmd, change] of steps) {
			held[cmd].resolve(replies[cmd]);
			await vi.advanceTimersByTimeAsync(0);
			expected = { ...expected, ...change };
			expect(pieces(), `after ${cmd}`).toEqual(expected);
		}
	});

	it('shows the logged-out account until the page has its own account state', async () => {
		const auth = deferred();
		await mount(engine({ get_auth_state: () => auth.promise }));
		await click('nav-account');
		expect([text('nav-account'), text('profile-initials'), text('profile-name'), text('profile-email')]).toEqual(['?', '?', 'User', '']);
		auth.resolve(signedIn());
		await vi.advanceTimersByTimeAsync(0);
		expect([text('nav-account'), text('profile-initials'), text('profile-name'), text('profile-email')]).toEqual(['AB', 'AB', user.name, user.email]);
	});

	it.each([
		['get_status', 'header'],
		['get_alerts', 'alerts'],
		['get_metrics', 'memory'],
		['get_auth_state', 'avatar']
	] as const)('replaces the shown %s with its fallback when a later call fails', async (cmd, piece) => {
		const replies = engine({ get_alerts: { alerts: [alert(0, 'High')], total: 1, critical: 0, high: 1 } });
		let failing = false;
		const answer = replies[cmd];
		await mount({ ...replies, [cmd]: () => (failing ? new Err('engine busy') : answer) });
		const shown = pieces();
		expect(shown[piece]).not.toBe(initial[piece]);
		failing = true;
		await vi.advanceTimersByTimeAsync(5000);
		expect(pieces()).toEqual({ ...shown, [piece]: initial[piece], ...(piece === 'memory' ? { core: initial.core } : {}) });
	});
});

describe('views', () => {
	it('shows every fallback text when all calls fail', async () => {
		await mount({});
		expect(text('header-stats')).toBe('0 domains | 0 modules | up 0m 0s | 23:59:58');
		expect(screen.queryAllByTestId('domain-tile')).toHaveLength(0);
		expect(text('domains-active')).toBe('0 active');
		expect(text('stat-alerts')).toBe('Alerts 0 all clear');
		expect(screen.getByTestId('stat-alerts').dataset.level).toBe('ok');
		expect(text('stat-memory')).toBe('Process Memory 0 B RSS — 0 B virtual');
		expect(screen.getByTestId('memory-bar').style.width).toBe('0%');
		expect(text('recent-alerts-empty')).toBe('No active alerts');
		expect(text('status-strip')).toBe('System Healthy All 0 security domains operational kavranel-core init...');
		expect(screen.queryByTestId('nav-alerts-critical')).toBeNull();
		expect(text('nav-account')).toBe('?');

		await click('nav-alerts');
		expect([text('feed-critical'), text('feed-high'), text('feed-other')]).toEqual(['0 Critical', '0 High', '0 Other']);
		expect(text('feed-empty')).toBe('No alerts — all systems clean');

		await click('nav-account');
		expect(text('profile-name')).toBe('User');
		expect(text('profile-initials')).toBe('?');
		expect(text('profile-email')).toBe('');
		expect(text('profile-since')).toBe('Member since');
	});

	it('counts and colours alerts by severity', async () => {
		const alerts = [
			...Array.from({ length: 3 }, (_, i) => alert(i, 'Critical')),
			...Array.from({ length: 2 }, (_, i) => alert(3 + i, 'High')),
			...Array.from({ length: 5 }, (_, i) => alert(5 + i, 'Low', 3600))
		];
		await mount(engine({ get_alerts: { alerts, total: 10, critical: 3, high: 2 } }));
		expect(text('stat-alerts')).toBe('Alerts 10 3 critical 2 high');
		expect(screen.getByTestId('stat-alerts').classList.contains('glow-crit')).toBe(true);
		expect(screen.getByTestId('stat-alerts-total').classList.contains('text-crit')).toBe(true);
		expect(text('nav-alerts-critical')).toBe('3');
		expect(screen.getAllByTestId('recent-alert')).toHaveLength(8);

		await click('nav-alerts');
		expect([text('feed-critical'), text('feed-high'), text('feed-other')]).toEqual(['3 Critical', '2 High', '5 Other']);
		const rows = screen.getAllByTestId('alert-row');
		expect(rows).toHaveLength(10);
		expect(rows[9].textContent?.replace(/\s+/g, ' ').trim()).toBe('Low title 9 details 9 dns comp-9 1h ago');
		expect(rows[9].querySelector('.badge')?.className).toContain('badge-info');
	});

	it.each([
		[{ critical: 0, high: 1 }, 'high', 'text-high', 'glow-warn'],
		[{ critical: 0, high: 0 }, 'ok', 'text-ok', 'glow-ok']
	])('colours the alert card for %j', async (counts, level, textClass, glow) => {
		const alerts = counts.high ? [alert(0, 'High')] : [alert(0, 'Low')];
		await mount(engine({ get_alerts: { alerts, total: 1, ...counts } }));
		const card = screen.getByTestId('stat-alerts');
		expect(card.dataset.level).toBe(level);
		expect(card.classList.contains(glow)).toBe(true);
		expect(screen.getByTestId('stat-alerts-total').classList.contains(textClass)).toBe(true);
	});

	it('describes domains with their module counts and state', async () => {
		const domains = [domain('network', true, 1), domain('nosuch', false, 0), domain('ai', true, 31)];
		await mount(engine({ get_status: { domains, enabled_domains: 2, total_modules: 32, uptime_secs: 0 } }));
		const tiles = screen.getAllByTestId('domain-tile');
		expect(tiles.map((t) => t.textContent?.replace(/\s+/g, ' ').trim())).toEqual([
			'🌐 network name 1 mod',
			'🔹 nosuch name 0 mods',
			'🤖 ai name 31 mods'
		]);
		expect(tiles.map((t) => t.classList.contains('opacity-40'))).toEqual([false, true, false]);
		expect(text('domains-active')).toBe('2 active');

		await click('nav-domains');
		const panels = screen.getAllByTestId('domain-panel');
		expect(panels.map((p) => p.textContent?.replace(/\s+/g, ' ').trim())).toEqual([
			'🌐 network name 1 module loaded',
			'🔹 nosuch name 0 modules loaded',
			'🤖 ai name 31 modules loaded'
		]);
		expect(panels.map((p) => p.classList.contains('opacity-40'))).toEqual([false, true, false]);
	});

	it('keeps list rows in place across refreshes, adding and removing only at the end', async () => {
		let domains = [domain('network'), domain('dns')];
		await mount(engine({ get_status: () => ({ domains, enabled_domains: domains.length, total_modules: 6, uptime_secs: 0 }) }));
		const before = screen.getAllByTestId('domain-tile');
		domains = [domain('email'), domain('dns'), domain('iot')];
		await vi.advanceTimersByTimeAsync(5000);
		const after = screen.getAllByTestId('domain-tile');
		expect(after).toHaveLength(3);
		expect(after[0]).toBe(before[0]);
		expect(after[1]).toBe(before[1]);
		expect(after[0].dataset.domain).toBe('email');
		domains = [domain('ops')];
		await vi.advanceTimersByTimeAsync(5000);
		expect(screen.getAllByTestId('domain-tile')).toEqual([before[0]]);
	});

	it('fills the memory bar to rss over vms, capped at 100%', async () => {
		let metrics = { total_budget: 1, total_used: 0, utilization_percent: 0, process_rss: 1048576, process_vms: 4194304 };
		await mount(engine({ get_metrics: () => metrics }));
		expect(screen.getByTestId('memory-bar').style.width).toBe('25%');
		expect(text('stat-memory')).toBe('Process Memory 1.0 MB RSS — 4.0 MB virtual');
		metrics = { ...metrics, process_rss: 8388608 };
		await vi.advanceTimersByTimeAsync(5000);
		expect(screen.getByTestId('memory-bar').style.width).toBe('100%');
	});

	it('shows the signed-in user in the account view', async () => {
		await mount(engine({ get_auth_state: { ...signedIn(), user: { ...user, name: 'blue river', company: 'Acme' } } }));
		expect(text('nav-account')).toBe('BR');
		await click('nav-account');
		expect(text('profile-initials')).toBe('BR');
		expect(text('profile-name')).toBe('blue river');
		expect(text('profile-email')).toBe(user.email);
		expect(text('profile-company')).toBe('Acme');
		expect(text('profile-since')).toBe(`Member since ${new Date(user.created_at).toLocaleDateString()}`);
		expect(text('usage-domains')).toBe('1 Active Domains');
		expect(text('usage-memory')).toBe('1.0 MB Memory Used');
	});

	it('inserts engine texts as text, never as markup', async () => {
		const evil = { ...alert(0, 'High'), title: '<img src=x onerror=alert(1)>', details: '<b>bold</b>', component: '<i>c</i>' };
		await mount(engine({ get_alerts: { alerts: [evil], total: 1, critical: 0, high: 1 } }));
		await click('nav-alerts');
		const row = screen.getByTestId('alert-row');
		expect(row.querySelector('img, b, i')).toBeNull();
		expect(row.textContent).toContain('<img src=x onerror=alert(1)>');
	});

	it('switches views from the navigation and "View all", highlighting the current one', async () => {
		await mount();
		expect(screen.getByTestId('nav-overview').classList.contains('nav-active')).toBe(true);
		await click('view-all-alerts');
		expect(screen.queryByTestId('view-overview')).toBeNull();
		expect(screen.getByTestId('view-alerts')).toBeTruthy();
		expect(screen.getByTestId('nav-alerts').classList.contains('nav-active')).toBe(true);
		expect(screen.getByTestId('nav-overview').classList.contains('nav-active')).toBe(false);
		await click('nav-domains');
		expect(screen.getByTestId('view-domains')).toBeTruthy();
		await click('nav-overview');
		expect(screen.getByTestId('view-overview')).toBeTruthy();
	});

	it('opens every view at its top, whatever the scroll position of the view before', async () => {
		await mount();
		// button pressed, view it shows
		const steps = [
			['nav-domains', 'view-domains'],
			['nav-overview', 'view-overview'],
			['view-all-alerts', 'view-alerts'],
			['nav-account', 'view-account'],
			['nav-overview', 'view-overview']
		];
		for (const [button, shown] of steps) {
			screen.getByTestId('content').scrollTop = 480;
			await click(button);
			expect(screen.getByTestId(shown)).toBeTruthy();
			expect(screen.getByTestId('content').scrollTop, `${shown} after ${button}`).toBe(0);
		}
	});
});
