import type { HandleClientError } from '@sveltejs/kit';
import { markOnce } from '$lib/bridge';

markOnce('ui: scripts evaluated');

// Unexpected errors while navigating go to the web view's console and nowhere else.
export const handleError: HandleClientError = ({ error }) => {
	console.error(error);
};
