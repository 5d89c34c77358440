import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

export default defineConfig({
	plugins: [tailwindcss(), sveltekit()],
	build: {
		// The host embeds every file of build/: no maps, nothing that is not served.
		sourcemap: false,
		reportCompressedSize: false
	}
});
