// Reply records of the shell's commands, as the page reads them.

export interface DomainStatus {
	domain: string;
	display_name: string;
	enabled: boolean;
	module_count: number;
}

export interface EngineStatus {
	domains: DomainStatus[];
	enabled_domains: number;
	total_modules: number;
	uptime_secs: number;
}

export interface Alert {
	timestamp: number;
	severity: string;
	domain: string;
	component: string;
	title: string;
	details: string;
}

export interface AlertSummary {
	alerts: Alert[];
	total: number;
	critical: number;
	high: number;
}

export interface MemoryBudgetStatus {
	total_budget: number;
	total_used: number;
	utilization_percent: number;
	process_rss: number;
	process_vms: number;
}

export interface UserInfo {
	id: string;
	email: string;
	name: string;
	company: string | null;
	created_at: string;
	endpoints: number;
	team_size: number;
}

export interface AuthState {
	logged_in: boolean;
	user: UserInfo | null;
	session_token: string | null;
}

export interface AuthResult {
	success: boolean;
	message: string;
	state: AuthState;
}

export interface UpdateInfo {
	current_version: string;
	latest_version: string;
	update_available: boolean;
	download_url: string;
	release_notes: string;
}

export type OAuthProvider = 'Google' | 'GitHub';
