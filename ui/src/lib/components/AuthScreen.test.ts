import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/bridge';
import { deferred, Err, installFakeHost, signedIn, signedOut } from '$lib/testing/fakeHost';
import AuthScreen from './AuthScreen.svelte';

afterEach(() => setTransport());

type Fields = Partial<Record<'name' | 'company' | 'email' | 'password' | 'confirm', string>>;

function setup(replies = {}) {
	const host = installFakeHost(replies);
	const onAuth = vi.fn();
	const ui = userEvent.setup();
	render(AuthScreen, { props: { onAuth } });
	const field = (id: string) => document.getElementById(id) as HTMLInputElement | null;
	const fill = async (fields: Fields) => {
		for (const [id, text] of Object.entries(fields)) {
			const input = field(id)!;
			await ui.clear(input);
			if (text) await ui.type(input, text);
		}
	};
	const submit = () => ui.click(screen.getByTestId('auth-submit'));
	const toggle = () => ui.click(screen.getByTestId('auth-toggle'));
	const errorText = () => screen.queryByTestId('auth-error')?.textContent?.trim() ?? '';
	return { host, onAuth, ui, field, fill, submit, toggle, errorText };
}

describe('client-side checks', () => {
	const good = { name: 'Ann', email: 'ann@example.com', password: 'secret', confirm: 'secret' };
	it.each<[string, 'login' | 'signup', Fields, string]>([
		['blank e-mail, sign-in', 'login', { email: '   ', password: 'secret' }, 'Email and password are required'],
		['blank e-mail, sign-up', 'signup', { ...good, email: '   ' }, 'Email and password are required'],
		['empty password, sign-in', 'login', { email: 'ann@example.com', password: '' }, 'Email and password are required'],
		['missing e-mail wins over everything else', 'signup', { name: '', email: '', password: '123', confirm: 'x' }, 'Email and password are required'],
		['blank name comes before a short password', 'signup', { ...good, name: '  ', password: '12345', confirm: '1' }, 'Name is required'],
		['five characters in sign-up', 'signup', { ...good, password: '12345', confirm: '12345' }, 'Password must be at least 6 characters'],
		['short password comes before a mismatch', 'signup', { ...good, password: '123', confirm: '456' }, 'Password must be at least 6 characters'],
		['confirmation differs', 'signup', { ...good, password: 'secret', confirm: 'secreT' }, 'Passwords do not match']
	])('%s', async (_, mode, fields, message) => {
		const t = setup();
		if (mode === 'signup') await t.toggle();
		await t.fill(fields);
		await t.submit();
		expect(t.errorText()).toBe(message);
		expect(t.host.calls).toEqual([]);
	});

	it.each<[string, 'login' | 'signup', Fields, string, Record<string, unknown>]>([
		['a five-character password in sign-in', 'login', { email: 'ann@example.com', password: '12345' }, 'login', { email: 'ann@example.com', password: '12345' }],
		['six blanks as a sign-up password', 'signup', { ...good, password: '      ', confirm: '      ' }, 'signup', { email: 'ann@example.com', password: '      ', name: 'Ann', company: null }],
		['an untrimmed name and an empty company', 'signup', { ...good, name: ' Ann B ' }, 'signup', { email: 'ann@example.com', password: 'secret', name: ' Ann B ', company: null }],
		['a company', 'signup', { ...good, company: 'Acme' }, 'signup', { email: 'ann@example.com', password: 'secret', name: 'Ann', company: 'Acme' }]
	])('passes %s on to the shell', async (_, mode, fields, cmd, args) => {
		const t = setup({ [cmd]: { success: false, message: 'nope', state: signedOut() } });
		if (mode === 'signup') await t.toggle();
		await t.fill(fields);
		await t.submit();
		expect(t.host.calls).toEqual([{ cmd, args }]);
		expect(t.errorText()).toBe('nope');
	});

	it('clears an earlier error before a new submission', async () => {
		const t = setup({ login: { success: true, message: 'ok', state: signedIn() } });
		await t.submit();
		expect(t.errorText()).toBe('Email and password are required');
		await t.fill({ email: 'ann@example.com', password: 'pw' });
		await t.submit();
		expect(t.errorText()).toBe('');
		expect(t.onAuth).toHaveBeenCalledWith(signedIn());
	});
});

describe('submission', () => {
	it('shows the error text of a failed call and keeps the fields', async () => {
		const t = setup({ login: new Err('Network error: connection refused') });
		await t.fill({ email: 'ann@example.com', password: 'pw' });
		await t.submit();
		expect(t.errorText()).toBe('Network error: connection refused');
		expect(t.field('email')!.value).toBe('ann@example.com');
		expect(t.field('password')!.value).toBe('pw');
		expect(t.onAuth).not.toHaveBeenCalled();
	});

	it('hands a successful state on even when it is signed out, with no error', async () => {
		const t = setup({ login: { success: true, message: 'Signed in', state: signedOut() } });
		await t.fill({ email: 'ann@example.com', password: 'pw' });
		await t.submit();
		expect(t.onAuth).toHaveBeenCalledWith(signedOut());
		expect(t.errorText()).toBe('');
	});

	it('disables the submit and provider buttons while a sign-in is pending', async () => {
		const reply = deferred();
		const t = setup({ signup: () => reply.promise });
		await t.toggle();
		await t.fill({ name: 'Ann', email: 'ann@example.com', password: 'secret', confirm: 'secret' });
		await t.submit();
		const submit = screen.getByTestId('auth-submit') as HTMLButtonElement;
		expect(submit.disabled).toBe(true);
		expect(submit.textContent?.trim()).toBe('Creating account...');
		expect((screen.getByTestId('oauth-google') as HTMLButtonElement).disabled).toBe(true);
		expect((screen.getByTestId('oauth-github') as HTMLButtonElement).disabled).toBe(true);
		reply.resolve({ success: false, message: 'Email already registered', state: signedOut() });
		await vi.waitFor(() => expect(t.errorText()).toBe('Email already registered'));
		expect(submit.disabled).toBe(false);
		expect(submit.textContent?.trim()).toBe('Create Account');
	});
});

describe('mode toggle', () => {
	it('switches texts and fields, clears the error and keeps every typed value', async () => {
		const t = setup();
		expect(screen.getByTestId('auth-heading').textContent?.trim()).toBe('Welcome back');
		expect(t.field('name')).toBeNull();
		expect(t.field('password')!.placeholder).toBe('Enter password');
		expect(t.field('password')!.autocomplete).toBe('current-password');

		await t.fill({ email: 'ann@example.com' });
		await t.submit();
		expect(t.errorText()).toBe('Email and password are required');

		await t.toggle();
		expect(t.errorText()).toBe('');
		expect(screen.getByTestId('auth-heading').textContent?.trim()).toBe('Create your account');
		expect(t.field('password')!.placeholder).toBe('Min 6 characters');
		expect(t.field('password')!.autocomplete).toBe('new-password');
		expect(t.field('email')!.value).toBe('ann@example.com');
		await t.fill({ name: 'Ann', confirm: 'typed-before' });

		await t.toggle();
		expect(t.field('confirm')).toBeNull();
		expect(screen.getByTestId('auth-toggle').textContent?.trim()).toBe('Sign up free');
		await t.toggle();
		expect(t.field('confirm')!.value).toBe('typed-before');
		expect(t.field('name')!.value).toBe('Ann');
	});
});

describe('browser sign-in', () => {
	it('labels only the pending provider and disables both, leaving the form usable', async () => {
		const oauth = deferred();
		const t = setup({ oauth_login: () => oauth.promise, login: { success: false, message: 'Invalid email or password', state: signedOut() } });
		await t.ui.click(screen.getByTestId('oauth-github'));
		const github = screen.getByTestId('oauth-github') as HTMLButtonElement;
		const google = screen.getByTestId('oauth-google') as HTMLButtonElement;
		expect(github.textContent?.trim()).toBe('Opening browser...');
		expect(google.textContent?.trim()).toBe('Continue with Google');
		expect(github.disabled && google.disabled).toBe(true);
		expect(t.host.argsOf('oauth_login')).toEqual([{ provider: 'GitHub' }]);

		// The form still submits while the browser sign-in waits.
		await t.fill({ email: 'ann@example.com', password: 'pw' });
		await t.submit();
		expect(t.errorText()).toBe('Invalid email or password');

		// The last answer decides the error box.
		oauth.resolve({ success: false, message: 'Sign-in timed out', state: signedOut() });
		await vi.waitFor(() => expect(t.errorText()).toBe('Sign-in timed out'));
		expect(github.textContent?.trim()).toBe('Continue with GitHub');
		expect(github.disabled || google.disabled).toBe(false);
	});

	it('hands the state of a successful browser sign-in to the root layout', async () => {
		const t = setup({ oauth_login: { success: true, message: 'Signed in with Google', state: signedIn() } });
		await t.ui.click(screen.getByTestId('oauth-google'));
		await vi.waitFor(() => expect(t.onAuth).toHaveBeenCalledWith(signedIn()));
	});

	it('shows the failure text of a refused call', async () => {
		const t = setup({ oauth_login: new Err('invalid args `provider`') });
		await t.ui.click(screen.getByTestId('oauth-google'));
		await vi.waitFor(() => expect(t.errorText()).toBe('invalid args `provider`'));
	});
});

describe('texts from the shell', () => {
	it('are shown as text, never as markup', async () => {
		const t = setup({ login: { success: false, message: '<img src=x onerror=alert(1)>bad', state: signedOut() } });
		await t.fill({ email: 'ann@example.com', password: 'pw' });
		await t.submit();
		const box = screen.getByTestId('auth-error');
		expect(box.textContent?.trim()).toBe('<img src=x onerror=alert(1)>bad');
		expect(within(box).queryByRole('img')).toBeNull();
		expect(box.querySelector('img')).toBeNull();
	});
});
