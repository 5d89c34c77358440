// Serves build/ on 127.0.0.1 the way the host does (unknown paths answer
// index.html) and injects the fake command bridge into the entry page.
// Usage: node dev/serve.mjs [port]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../build/', import.meta.url));
const bridge = fileURLToPath(new URL('./fake-bridge.js', import.meta.url));
const port = Number(process.argv[2] || 4173);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.txt': 'text/plain' };

async function load(path) {
	const file = normalize(join(root, path));
	if (!file.startsWith(root)) return null;
	try {
		return { body: await readFile(file), type: types[extname(file)] ?? 'application/octet-stream', file };
	} catch {
		return null;
	}
}

createServer(async (req, res) => {
	const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
	if (path === '/__dev/fake-bridge.js') {
		res.writeHead(200, { 'content-type': 'text/javascript' });
		res.end(await readFile(bridge));
		return;
	}
	let found = path.endsWith('/') ? null : await load(path);
	if (!found) found = await load('index.html');
	let body = found.body;
	if (found.file.endsWith('index.html')) {
		body = body.toString().replace('<head>', '<head><script src="/__dev/fake-bridge.js"></script>');
	}
	res.writeHead(200, { 'content-type': found.type });
	res.end(body);
}).listen(port, '127.0.0.1', () => console.log(`http://127.0.0.1:${port}/`));
