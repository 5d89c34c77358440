import { fireEvent, render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/bridge';
import { deferred, Err, installFakeHost, signedIn, signedOut, type Reply } from '$lib/testing/fakeHost';
import RootLayout from './RootLayout.svelte';

afterEach(() => setTransport());

const children = createRawSnippet(() => ({ render: () => '<div data-testid="page">main page</div>' }));

function mount(replies: Record<string, Reply>) {
	const host = installFakeHost(replies);
	render(RootLayout, { props: { children } });
	return host;
}

describe('RootLayout', () => {
	it('shows the loading screen until the account state arrives, then the page for a session', async () => {
		const answer = deferred();
		const host = mount({ get_auth_state: () => answer.promise });
		expect(screen.getByTestId('loading-screen').textContent?.trim()).toBe('Loading Tamrok Vostrel...');
		expect(screen.queryByTestId('auth-screen')).toBeNull();
		answer.resolve(signedIn());
		await vi.waitFor(() => expect(screen.queryByTestId('page')).not.toBeNull());
		expect(screen.queryByTestId('loading-screen')).toBeNull();
		expect(screen.queryByTestId('auth-screen')).toBeNull();
		expect(host.calls).toEqual([{ cmd: 'get_auth_state', args: {} }]);
	});

	it.each([
		['signed out', signedOut()],
		['failing', new Err('no store')]
	])('shows the sign-in screen when the account state is %s', async (_, reply) => {
		mount({ get_auth_state: reply });
		await vi.waitFor(() => expect(screen.queryByTestId('auth-screen')).not.toBeNull());
		expect(screen.queryByTestId('page')).toBeNull();
	});

	it('follows the state the sign-in screen delivers', async () => {
		let state: unknown = { success: true, message: 'ok', state: signedOut() };
		const host = mount({ get_auth_state: signedOut(), login: () => state });
		await vi.waitFor(() => expect(screen.queryByTestId('auth-screen')).not.toBeNull());
		const email = document.getElementById('email') as HTMLInputElement;
		const password = document.getElementById('password') as HTMLInputElement;
		await fireEvent.input(email, { target: { value: 'ann@example.com' } });
		await fireEvent.input(password, { target: { value: 'pw' } });

		// A delivered state that is signed out leaves the screen as it was.
		await fireEvent.submit(screen.getByTestId('auth-form'));
		await vi.waitFor(() => expect(host.count('login')).toBe(1));
		await vi.waitFor(() => expect(screen.getByTestId('auth-submit').textContent?.trim()).toBe('Sign In'));
		expect(screen.queryByTestId('page')).toBeNull();
		expect((document.getElementById('email') as HTMLInputElement).value).toBe('ann@example.com');

		state = { success: true, message: 'ok', state: signedIn() };
		await fireEvent.submit(screen.getByTestId('auth-form'));
		await vi.waitFor(() => expect(screen.queryByTestId('page')).not.toBeNull());
		expect(screen.queryByTestId('auth-screen')).toBeNull();
		expect(host.count('get_auth_state')).toBe(1);
	});
});
