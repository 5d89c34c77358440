// Command client: one wrapper per shell command. A wrapper never rejects: a
// failed call (refused by the host, rejected, no bridge, a reply of the wrong
// shape) yields the command's fallback value, so views never see an error.

import { errorText, invoke } from './bridge';
import type {
	AlertSummary,
	AuthResult,
	AuthState,
	EngineStatus,
	MemoryBudgetStatus,
	OAuthProvider,
	UpdateInfo
} from './types';

export function loggedOut(): AuthState {
	return { logged_in: false, user: null, session_token: null };
}

export function emptyStatus(): EngineStatus {
	return { domains: [], enabled_domains: 0, total_modules: 0, uptime_secs: 0 };
}

export function emptyAlerts(): AlertSummary {
	return { alerts: [], total: 0, critical: 0, high: 0 };
}

export function emptyMetrics(): MemoryBudgetStatus {
	return { total_budget: 0, total_used: 0, utilization_percent: 0, process_rss: 0, process_vms: 0 };
}

export function noUpdate(): UpdateInfo {
	return {
		current_version: '0.0.0',
		latest_version: '0.0.0',
		update_available: false,
		download_url: '',
		release_notes: ''
	};
}

export function failureResult(message: string): AuthResult {
	return { success: false, message, state: loggedOut() };
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
	typeof v === 'object' && v !== null && !Array.isArray(v);

const shapes = {
	status: (v: unknown) => isRecord(v) && Array.isArray(v.domains),
	alerts: (v: unknown) => isRecord(v) && Array.isArray(v.alerts),
	record: isRecord,
	authResult: (v: unknown) => isRecord(v) && isRecord(v.state)
};

const BAD_REPLY = 'Unreadable reply from the host';

async function call<T>(
	cmd: string,
	args: Record<string, unknown>,
	valid: (v: unknown) => boolean,
	fallback: (message: string) => T
): Promise<T> {
	try {
		const value = await invoke(cmd, args);
		return valid(value) ? (value as T) : fallback(BAD_REPLY);
	} catch (reason) {
		return fallback(errorText(reason));
	}
}

const orNull = (text: string | null | undefined): string | null => (text ? text : null);

export const getStatus = () => call('get_status', {}, shapes.status, emptyStatus);
export const getAlerts = () => call('get_alerts', {}, shapes.alerts, emptyAlerts);
export const getMetrics = () => call('get_metrics', {}, shapes.record, emptyMetrics);
export const getAuthState = () => call('get_auth_state', {}, shapes.record, loggedOut);
export const logout = () => call('logout', {}, shapes.record, loggedOut);
export const checkForUpdate = () => call('check_for_update', {}, shapes.record, noUpdate);

export const login = (email: string, password: string) =>
	call<AuthResult>('login', { email, password }, shapes.authResult, failureResult);

export const signup = (email: string, password: string, name: string, company?: string | null) =>
	call<AuthResult>(
		'signup',
		{ email, password, name, company: orNull(company) },
		shapes.authResult,
		failureResult
	);

export const updateProfile = (name: string | null, company: string | null) =>
	call<AuthResult>(
		'update_profile',
		{ name: orNull(name), company: orNull(company) },
		shapes.authResult,
		failureResult
	);

export const oauthLogin = (provider: OAuthProvider) =>
	call<AuthResult>('oauth_login', { provider }, shapes.authResult, failureResult);

/**
 * Asks the host to open an address in the default browser. Only https
 * addresses leave the page; anything else is refused here and reported false.
 */
export async function openUrl(url: string): Promise<boolean> {
	if (!isHttpsUrl(url)) return false;
	try {
		await invoke('open_url', { url });
		return true;
	} catch {
		return false;
	}
}

export function isHttpsUrl(url: string): boolean {
	try {
		return new URL(url).protocol === 'https:';
	} catch {
		return false;
	}
}
