import { describe, expect, it } from 'vitest';
import { domainIcon, domainIcons, FALLBACK_ICON, severityBadge } from './domains';
import { formatBytes, formatClock, formatDate, formatUptime, initials, memoryPercent, timeAgo } from './format';
import catalogue from '../../../tests/kavranel/data/expected_catalogue.tsv?raw';

describe('formatUptime', () => {
	it.each([
		[0, '0m 0s'],
		[59, '0m 59s'],
		[60, '1m 0s'],
		[3599, '59m 59s'],
		[3600, '1h 0m 0s'],
		[86399, '23h 59m 59s'],
		[86400, '1d 0h 0m'],
		[90061, '1d 1h 1m'],
		[10 * 86400 + 3 * 3600 + 7, '10d 3h 0m']
	])('%i s -> %s', (secs, text) => expect(formatUptime(secs)).toBe(text));
});

describe('formatBytes', () => {
	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1024, '1.0 KB'],
		[1280, '1.3 KB'], // exactly 1.25: halves round upward
		[1075, '1.0 KB'],
		[1048575, '1024.0 KB'],
		[1048576, '1.0 MB'],
		[1310720, '1.3 MB'],
		[536870912, '512.0 MB'],
		[1073741823, '1024.0 MB'],
		[1073741824, '1.00 GB'],
		[1207959552, '1.13 GB'], // exactly 1.125
		[5 * 1073741824, '5.00 GB']
	])('%i -> %s', (n, text) => expect(formatBytes(n)).toBe(text));
});

describe('timeAgo', () => {
	const ts = 1_700_000_000;
	it.each([
		[0, 'just now'],
		[59, 'just now'],
		[60, '1m ago'],
		[3599, '59m ago'],
		[3600, '1h ago'],
		[86399, '23h ago'],
		[86400, '1d ago'],
		[10 * 86400 + 5, '10d ago'],
		[-3600, 'just now']
	])('age %i s -> %s', (age, text) => expect(timeAgo(ts, (ts + age) * 1000)).toBe(text));

	it('rounds the current time down to whole seconds', () => {
		expect(timeAgo(ts, (ts + 59) * 1000 + 999)).toBe('just now');
		expect(timeAgo(ts, (ts + 60) * 1000)).toBe('1m ago');
	});
});

describe('initials', () => {
	it.each([
		['blue river', 'BR'],
		['ann b c', 'AB'],
		['Cher', 'C'],
		['', ''],
		['  two  blanks ', 'TB'], // pieces split at single blanks; empty ones give nothing
		['élan vital', 'ÉV'],
		['\u{1F600}smile face', '\u{1F600}F'] // whole characters, not UTF-16 halves
	])('%j -> %j', (name, text) => expect(initials({ name })).toBe(text));

	it('is "?" without a user', () => {
		expect(initials(null)).toBe('?');
	});
});

describe('formatClock', () => {
	it.each([
		[new Date(2024, 0, 1, 0, 0, 5), '00:00:05'], // never "24:00:05"
		[new Date(2024, 0, 1, 9, 5, 3), '09:05:03'],
		[new Date(2024, 0, 1, 23, 59, 59), '23:59:59']
	])('%s -> %s', (date, text) => expect(formatClock(date.getTime())).toBe(text));

	it('writes what en-US writes with the 12-hour clock off, at every minute of a day', () => {
		const intl = new Intl.DateTimeFormat('en-US', {
			hour: '2-digit',
			minute: '2-digit',
			second: '2-digit',
			hourCycle: 'h23'
		});
		for (let minute = 0; minute < 24 * 60; minute++) {
			const ms = new Date(2024, 2, 31, 0, minute, minute % 60).getTime();
			expect(formatClock(ms)).toBe(intl.format(ms));
		}
	});
});

describe('formatDate', () => {
	it('is empty when the time is absent or unreadable', () => {
		expect(formatDate(undefined)).toBe('');
		expect(formatDate('')).toBe('');
		expect(formatDate('not a date')).toBe('');
	});

	it('shows a readable time as the local date', () => {
		const iso = '2025-03-14T09:26:53+00:00';
		expect(formatDate(iso)).toBe(new Date(iso).toLocaleDateString());
	});
});

describe('memoryPercent', () => {
	it.each([
		[100, 0, 0],
		[0, 400, 0],
		[100, 400, 25],
		[400, 400, 100],
		[900, 400, 100],
		// to a tenth of a per cent, so that a reading a few pages apart leaves the bar where it is
		[1, 3, 33.3],
		[2, 3, 66.7],
		[180_000_000, 1_000_000_000, 18],
		[180_004_096, 1_000_000_000, 18]
	])('rss %i of vms %i -> %s%%', (rss, vms, pct) => expect(memoryPercent(rss, vms)).toBe(pct));
});

describe('severityBadge', () => {
	it.each([
		['Critical', 'badge-critical'],
		['High', 'badge-high'],
		['Medium', 'badge-medium'],
		['Warning', 'badge-medium'],
		['Low', 'badge-info'],
		['Info', 'badge-info'],
		['critical', 'badge-low'], // case-sensitive
		['', 'badge-low'],
		['Severe', 'badge-low']
	])('%j -> %s', (severity, cls) => expect(severityBadge(severity)).toBe(cls));
});

// The engine's domain ids, from the catalogue's reference table (second column, one row a module).
const engineDomainIds = [
	...new Set(
		catalogue
			.split('\n')
			.filter((line) => line !== '')
			.map((line) => line.split('\t')[1])
	)
];

describe('domainIcon', () => {
	it('has an icon of its own for every engine domain and for nothing else', () => {
		expect(engineDomainIds).toHaveLength(38);
		expect(Object.keys(domainIcons).sort()).toEqual([...engineDomainIds].sort());
		for (const id of engineDomainIds) expect(domainIcon(id), id).not.toBe(FALLBACK_ICON);
	});

	it.each([
		['network', '\u{1F310}'],
		['browser', '\u{1F310}'],
		['endpoint', '\u{1F5A5}\u{FE0F}'],
		['deception', '\u{1FAA4}'],
		['unknown', '\u{1F539}'],
		['constructor', '\u{1F539}'], // not an inherited property
		['Network', '\u{1F539}']
	])('%s -> %s', (id, icon) => expect(domainIcon(id)).toBe(icon));
});
