import type { HandleClientError } from '@sveltejs/kit';

// Unexpected errors while navigating go to the web view's console and nowhere else.
export const handleError: HandleClientError = ({ error }) => {
	console.error(error);
};
