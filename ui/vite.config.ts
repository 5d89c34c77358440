import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig(({ mode }) => ({
	plugins: [tailwindcss(), sveltekit(), ...(mode === 'test' ? [svelteTesting()] : [])],
	build: {
		// The host embeds every file of build/: no maps, nothing that is not served.
		sourcemap: false,
		reportCompressedSize: false
	},
	test: {
		environment: 'jsdom',
		include: ['src/**/*.test.ts'],
		restoreMocks: true
	}
}));
