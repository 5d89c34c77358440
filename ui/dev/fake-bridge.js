// Development stand-in for the host's "kavranel" script message handler.
// Loaded only by dev/serve.mjs, never part of the build. Query flags:
//   session=1      start signed in
//   alerts=N       N alerts (default 0)
//   update=1       an update is published
//   fail=a,b       these commands answer {"ok":false} ("*": every command)
//   disabled=a,b   domain ids shown as disabled
//   slow=MS        delay every reply by MS milliseconds
//   click=id,id    click these elements (by id) once they exist, in order
(() => {
	const q = new URLSearchParams(location.search);
	const domains = [
		['network', 'Network Security', 15], ['endpoint', 'Endpoint Protection', 12], ['dns', 'DNS Security', 10],
		['email', 'Email Security', 12], ['identity', 'Identity & Access', 9], ['siem', 'SIEM', 10],
		['iot', 'IoT Security', 9], ['data', 'Data Protection', 9], ['threat_intel', 'Threat Intelligence', 7],
		['forensics', 'Digital Forensics', 7], ['vuln', 'Vulnerability Mgmt', 6], ['web', 'Web App Security', 5],
		['container', 'Container Security', 5], ['supply_chain', 'Supply Chain', 5], ['compliance', 'Compliance', 5],
		['privacy', 'Privacy', 6], ['ai', 'AI Agent Security', 31], ['deception', 'Deception Tech', 6],
		['browser', 'Browser Security', 5], ['api', 'API Security', 5], ['vpn', 'VPN Security', 4],
		['hardware', 'Hardware Security', 4], ['exfiltration', 'Data Exfiltration', 4], ['mgmt', 'Management', 7],
		['selfprotect', 'Self-Protection', 4], ['phishing', 'Anti-Phishing', 4], ['crypto', 'Cryptography', 4],
		['resilience', 'Resilience', 4], ['mobile', 'Mobile Security', 5], ['darkweb', 'Dark Web Intel', 4],
		['ot', 'OT/ICS Security', 4], ['microseg', 'Micro-Segmentation', 3], ['backup', 'Backup Security', 6],
		['cloud', 'Cloud Security', 8], ['time', 'Time Security', 3], ['soceng', 'Social Engineering', 6],
		['regulatory', 'Regulatory', 6], ['ops', 'Operations', 6]
	];
	const disabled = new Set((q.get('disabled') || '').split(',').filter(Boolean));
	const started = Math.floor(Date.now() / 1000) - 93784;
	const severities = ['Critical', 'High', 'Medium', 'Low', 'Info', 'High', 'Medium', 'Critical', 'Low', 'Medium'];
	const nAlerts = Number(q.get('alerts') || 0);
	const alerts = Array.from({ length: nAlerts }, (_, i) => ({
		timestamp: Math.floor(Date.now() / 1000) - i * 1700 - 30,
		severity: severities[i % severities.length],
		domain: domains[i % domains.length][0],
		component: `component_${i}`,
		title: i === 1 ? '<img src=x onerror="document.title=\'pwned\'"> Suspicious markup in title' : `Alert number ${i} raised by the engine with a longer title that wraps`,
		details: `Details of alert ${i}`
	}));
	const user = {
		id: '5f1c0e7e-1111-4b2a-9c3d-000000000001', email: 'ann.blue@example.com', name: 'Ann Blue River',
		company: 'Northwind Labs', created_at: '2025-03-14T09:26:53+00:00', endpoints: 0, team_size: 1
	};
	let session = q.get('session') === '1';
	const state = () => (session ? { logged_in: true, user, session_token: 'token' } : { logged_in: false, user: null, session_token: null });
	const handlers = {
		get_status: () => ({
			domains: domains.map(([domain, display_name, module_count]) => ({ domain, display_name, enabled: !disabled.has(domain), module_count })),
			enabled_domains: domains.length - disabled.size,
			total_modules: 265,
			uptime_secs: Math.floor(Date.now() / 1000) - started
		}),
		get_alerts: () => ({
			alerts,
			total: alerts.length,
			critical: alerts.filter((a) => a.severity === 'Critical').length,
			high: alerts.filter((a) => a.severity === 'High').length
		}),
		get_metrics: () => ({ total_budget: 536870912, total_used: 0, utilization_percent: 0.0, process_rss: 88342528, process_vms: 412090368 }),
		get_auth_state: state,
		login: ({ email, password }) => {
			if (password !== 'secret1') return { success: false, message: 'Invalid email or password', state: state() };
			session = true;
			return { success: true, message: 'Signed in', state: state() };
		},
		signup: () => { session = true; return { success: true, message: 'Account created', state: state() }; },
		oauth_login: ({ provider }) => new Promise((r) => setTimeout(() => r({ success: false, message: `Timed out waiting for ${provider}`, state: state() }), 4000)),
		logout: () => { session = false; return state(); },
		update_profile: ({ name, company }) => {
			if (name) user.name = name;
			user.company = company;
			return { success: true, message: 'Profile updated', state: state() };
		},
		check_for_update: () => q.get('update') === '1'
			? { current_version: '0.2.0', latest_version: '0.3.0', update_available: true, download_url: 'https://example.com/download', release_notes: 'Faster start-up and a refreshed alert feed.' }
			: { current_version: '0.2.0', latest_version: '0.2.0', update_available: false, download_url: '', release_notes: '' },
		open_url: ({ url }) => { console.log('open_url', url); return null; }
	};
	const delay = Number(q.get('slow') || 0);
	const failing = new Set((q.get('fail') || '').split(',').filter(Boolean));
	window.webkit = {
		messageHandlers: {
			kavranel: {
				async postMessage({ cmd, args }) {
					if (delay) await new Promise((r) => setTimeout(r, delay));
					if (failing.has('*') || failing.has(cmd)) return JSON.stringify({ ok: false, error: `${cmd} failed` });
					const handler = handlers[cmd];
					if (!handler) return JSON.stringify({ ok: false, error: `unknown command ${cmd}` });
					return JSON.stringify({ ok: true, value: await handler(args) });
				}
			}
		}
	};
	const clicks = (q.get('click') || '').split(',').filter(Boolean);
	const next = () => {
		if (!clicks.length) return;
		const el = document.getElementById(clicks[0]);
		if (el) {
			clicks.shift();
			el.click();
		}
		setTimeout(next, 100);
	};
	setTimeout(next, 100);
})();
