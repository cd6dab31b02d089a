// The product website's API on 127.0.0.1: sign-in, verification, sign-out, skins and faces.
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { crc32, deflateSync } from "node:zlib";

const SKIN = readFileSync(new URL("../src/assets/default-skin.png", import.meta.url));
// A 1x1 PNG, the face of every known player.
const FACE = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");

const chunk = (type, data) => {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
};

/** A valid black PNG of 20000 by 20000 pixels: some 50 kB, 1.6 GB once decoded. */
function pictureBomb() {
  const side = 20_000;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 1; // one bit per pixel, grey
  const rows = Buffer.alloc(side * (side / 8 + 1));
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

let bomb;

const readBody = (request) =>
  new Promise((resolve) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
  });

/** The names of a multipart body's fields, in order, with the file name of file fields. */
function formFields(type, body) {
  const boundary = /boundary=(.+)$/.exec(type ?? "")?.[1];
  if (!boundary) return [];
  return body
    .toString("latin1")
    .split(`--${boundary}`)
    .slice(1, -1)
    .map((part) => {
      const head = part.slice(0, part.indexOf("\r\n\r\n"));
      const name = /name="([^"]*)"/.exec(head)?.[1];
      const file = /filename="([^"]*)"/.exec(head)?.[1];
      const contentType = /Content-Type: (\S+)/i.exec(head)?.[1];
      return file ? { name, file, contentType } : { name, value: part.slice(head.length + 4, -2) };
    });
}

/**
 * `logins` maps a sign-in text to {password, username}; `live` holds the accepted tokens;
 * `faces` the players with a face (also everyone who signs in); other faces answer 404;
 * `bombs` the players whose face and skin are a 20000x20000 picture; requests for the paths of
 * `unanswered` are taken and never answered.
 * Every request is recorded as "METHOD /path" and every upload's fields are kept.
 */
export async function startWebsite({ logins = {}, live = [], faces = [], bombs = [], unanswered = [] } = {}) {
  if (bombs.length > 0) bomb ??= pictureBomb();
  const site = { logins, live: new Set(live), requests: [], uploads: [], uploadBodies: [], skinStatus: 200, issued: 0, knownFaces: new Set(faces) };
  const send = (response, status, body, type = "application/json") => {
    response.writeHead(status, { "Content-Type": type, "Access-Control-Allow-Origin": "*" });
    response.end(typeof body === "string" || Buffer.isBuffer(body) ? body : JSON.stringify(body));
  };
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    site.requests.push(`${request.method} ${path}`);
    const body = await readBody(request);
    const json = () => JSON.parse(body.toString() || "{}");
    if (unanswered.includes(path)) return;
    if (request.method === "POST" && path === "/api/auth/authenticate") {
      const { email, password } = json();
      const login = site.logins[email];
      if (email === "broken") return send(response, 500, "<html>oops</html>", "text/html");
      if (!login || login.password !== password) return send(response, 401, { reason: "invalid_credentials" });
      const access_token = `token-${login.username}-${++site.issued}`;
      site.live.add(access_token);
      site.knownFaces.add(login.username);
      return send(response, 200, { access_token, username: login.username });
    }
    if (request.method === "POST" && path === "/api/auth/verify") return send(response, site.live.has(json().access_token) ? 200 : 401, "");
    if (request.method === "POST" && path === "/api/auth/logout") {
      site.live.delete(json().access_token);
      return send(response, 200, "");
    }
    if (request.method === "POST" && path === "/api/skin-api/skins") {
      site.uploads.push(formFields(request.headers["content-type"], body));
      site.uploadBodies.push(body);
      return send(response, site.skinStatus, "");
    }
    const skin = /^\/api\/skin-api\/skins\/(.+)\.png$/.exec(path);
    const face = /^\/api\/skin-api\/avatars\/face\/(.+)$/.exec(path);
    if (bombs.includes((skin ?? face)?.[1])) return send(response, 200, bomb, "image/png");
    if (skin) return send(response, 200, SKIN, "image/png");
    if (face && site.knownFaces.has(face[1])) return send(response, 200, FACE, "image/png");
    if (path === "/face/MHF_Steve") return send(response, 200, FACE, "image/png");
    return send(response, 404, "not found", "text/plain");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  site.url = `http://127.0.0.1:${server.address().port}`;
  site.close = () =>
    new Promise((done) => {
      server.close(done);
      server.closeAllConnections(); // the requests left unanswered too
    });
  return site;
}
