import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		// Static single-page build: every path the host does not know falls
		// back to index.html and the client-side router takes over.
		adapter: adapter({ pages: 'build', assets: 'build', fallback: 'index.html', precompress: false, strict: true }),
		// Assets are addressed from the root of the app's own origin.
		paths: { relative: false }
	}
};

export default config;
