// Checks the sign-in form makes before it calls the shell. The first check
// that fails decides the one message shown.

export type AuthMode = 'login' | 'signup';

export interface AuthFields {
	email: string;
	password: string;
	confirm: string;
	name: string;
}

export const MIN_PASSWORD_LENGTH = 6;

export function checkAuthForm(mode: AuthMode, f: AuthFields): string | null {
	if (f.email.trim() === '' || f.password === '') return 'Email and password are required';
	if (mode === 'signup') {
		if (f.name.trim() === '') return 'Name is required';
		if (Array.from(f.password).length < MIN_PASSWORD_LENGTH) return 'Password must be at least 6 characters';
		if (f.password !== f.confirm) return 'Passwords do not match';
	}
	return null;
}
