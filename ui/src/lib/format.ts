// Texts the views derive from the shell's numbers. Integer divisions
// truncate towards zero.

import { now } from './clock';
import type { UserInfo } from './types';

const div = (a: number, b: number) => Math.trunc(a / b);
// `%` keeps the dividend's sign; `+ 0` turns a negative zero into 0.
const mod = (a: number, b: number) => (a % b) + 0;

export function formatUptime(seconds: number): string {
	const days = div(seconds, 86400);
	const hours = div(mod(seconds, 86400), 3600);
	const minutes = div(mod(seconds, 3600), 60);
	const rest = mod(seconds, 60);
	if (days > 0) return `${days}d ${hours}h ${minutes}m`;
	if (hours > 0) return `${hours}h ${minutes}m ${rest}s`;
	return `${minutes}m ${rest}s`;
}

// n / 2^k is exact in floating point, and toFixed rounds an exact value to
// nearest with halves upward, which is the rounding wanted here.
export function formatBytes(n: number): string {
	if (n < 1024) return `${n} B`;
	if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
	if (n < 1073741824) return `${(n / 1048576).toFixed(1)} MB`;
	return `${(n / 1073741824).toFixed(2)} GB`;
}

/** Age of a Unix-seconds timestamp, read against the clock when called. */
export function timeAgo(timestamp: number, nowMs: number = now()): string {
	const age = Math.floor(nowMs / 1000) - timestamp;
	if (age < 60) return 'just now';
	if (age < 3600) return `${div(age, 60)}m ago`;
	if (age < 86400) return `${div(age, 3600)}h ago`;
	return `${div(age, 86400)}d ago`;
}

export function initials(user: Pick<UserInfo, 'name'> | null | undefined): string {
	if (!user) return '?';
	const firsts = (user.name ?? '')
		.split(' ')
		.map((piece) => Array.from(piece)[0] ?? '')
		.join('')
		.toUpperCase();
	return Array.from(firsts).slice(0, 2).join('');
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The local time on a 24-hour clock, "HH:MM:SS" (as en-US writes it with the 12-hour clock off).
 * Written out rather than through Intl, whose date-formatting data the page would otherwise hold. */
export function formatClock(ms: number): string {
	const d = new Date(ms);
	return `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

/** The local date of an RFC 3339 time; empty when absent or unreadable. */
export function formatDate(iso: string | null | undefined): string {
	if (!iso) return '';
	const date = new Date(iso);
	return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

/** Share of the virtual size that is resident, in percent, 0 to 100. */
export function memoryPercent(rss: number, vms: number): number {
	if (!(vms > 0)) return 0;
	// A tenth of a per cent is under a pixel of the bar at any window width; rounding to it keeps
	// the small changes of every reading from starting the bar's transition again and again.
	return Math.min(100, Math.round((rss / vms) * 1000) / 10);
}

export const plural = (count: number, word: string) => (count === 1 ? word : `${word}s`);
