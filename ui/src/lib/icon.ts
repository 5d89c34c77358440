// The page icon: the emblem's shield on the navy tile, as an SVG data URL.
const svg =
	'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">' +
	'<rect width="32" height="32" rx="7" fill="#0b1730"/>' +
	'<path d="M16 4 26 8v7c0 6-4 11-10 13C10 26 6 21 6 15V8z" fill="none" stroke="#00e5ff" stroke-width="2.4" stroke-linejoin="round"/>' +
	'<path d="M16 9.5 21 11.5v3.6c0 3.2-2 5.6-5 6.7-3-1.1-5-3.5-5-6.7v-3.6z" fill="#b7793a"/>' +
	'</svg>';

export const pageIcon = `data:image/svg+xml,${encodeURIComponent(svg)}`;
