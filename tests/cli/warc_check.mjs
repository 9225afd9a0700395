// Reads every record of a WARC with warcio, a reader nobody here wrote,
// recomputes each record's block and payload digests, and lists the
// records; exits 1 on a record warcio cannot read or a digest that differs.
//
//   node warc_check.mjs WARCIO_DIR FILE.warc.gz [--json]
//
// WARCIO_DIR is the installed package (build/<preset>/npm/node_modules/warcio).
// --json prints the records as a JSON array for a test to read.
import { createHash } from "node:crypto";
import { createReadStream } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [warcioDir, file, ...flags] = process.argv.slice(2);
if (!warcioDir || !file) {
  console.error("usage: node warc_check.mjs WARCIO_DIR FILE.warc.gz [--json]");
  process.exit(2);
}
const { WARCParser } = await import(pathToFileURL(join(warcioDir, "dist", "index.js")).href);

function base32(bytes) {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let out = "", bits = 0, value = 0;
  for (const b of bytes) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31];
  while (out.length % 8) out += "=";
  return out;
}
const sha1 = (bytes) => "sha1:" + base32(createHash("sha1").update(bytes).digest());

function headEnd(bytes) {
  for (let i = 0; i + 3 < bytes.length; i++)
    if (bytes[i] === 13 && bytes[i + 1] === 10 && bytes[i + 2] === 13 && bytes[i + 3] === 10) return i + 4;
  return -1;
}

const problems = [];
const records = [];

// First pass: the blocks as stored, for the digests.
const raw = new WARCParser(createReadStream(file), { parseHttp: false });
for await (const record of raw) {
  const h = record.warcHeaders.headers;
  const block = await record.readFully();
  const r = {
    offset: raw.offset,
    length: raw.recordLength,
    type: h.get("WARC-Type"),
    id: h.get("WARC-Record-ID"),
    uri: h.get("WARC-Target-URI") || "",
    date: h.get("WARC-Date"),
    ip: h.get("WARC-IP-Address") || "",
    content_type: h.get("Content-Type") || "",
    content_length: Number(h.get("Content-Length")),
    block_length: block.length,
    concurrent_to: h.get("WARC-Concurrent-To") || "",
    refers_to: h.get("WARC-Refers-To") || "",
    payload_type: h.get("WARC-Identified-Payload-Type") || "",
    truncated: h.get("WARC-Truncated") || "",
    block_digest: h.get("WARC-Block-Digest") || "",
    payload_digest: h.get("WARC-Payload-Digest") || "",
    block_digest_ok: sha1(block) === h.get("WARC-Block-Digest"),
    payload_digest_ok: null,
  };
  if (r.content_type.startsWith("application/http")) {
    const end = headEnd(block);
    // A head cut off before its end has no payload, nor a digest of one.
    r.payload_digest_ok = end < 0 ? !r.payload_digest && r.truncated !== "" : sha1(block.subarray(end)) === r.payload_digest;
    r.http_head = Buffer.from(block.subarray(0, Math.max(end, 0))).toString("latin1");
  }
  const where = `record ${records.length} (${r.type} ${r.uri})`;
  if (!r.block_digest_ok) problems.push(`${where}: block digest ${r.block_digest} is not ${sha1(block)}`);
  if (r.payload_digest_ok === false) problems.push(`${where}: payload digest ${r.payload_digest} differs`);
  if (r.content_length !== block.length) problems.push(`${where}: Content-Length ${r.content_length}, block ${block.length}`);
  records.push(r);
}

// Second pass: the HTTP messages as a replay tool reads them, bodies
// dechunked.
let i = 0;
for await (const record of new WARCParser(createReadStream(file))) {
  const r = records[i++];
  if (!r) break;
  if (record.httpHeaders) {
    r.status = record.httpHeaders.statusCode || "";
    r.http_content_type = record.httpHeaders.headers.get("Content-Type") || "";
    const content = await record.readFully(true);
    r.content_sha1 = createHash("sha1").update(content).digest("hex");
    r.content_length_read = content.length;
  } else {
    await record.readFully();
  }
}
if (i !== records.length) problems.push(`the second reading found ${i} records, the first ${records.length}`);

const ids = new Set(records.map((r) => r.id));
for (const r of records) {
  if (r.concurrent_to && !ids.has(r.concurrent_to)) problems.push(`${r.id}: WARC-Concurrent-To names no record`);
  if (r.refers_to && !ids.has(r.refers_to)) problems.push(`${r.id}: WARC-Refers-To names no record`);
}

if (flags.includes("--json")) {
  console.log(JSON.stringify({ records, problems }, null, 1));
} else {
  const rows = [["offset", "length", "type", "status", "content type", "payload", "digests", "target URI"]];
  for (const r of records)
    rows.push([
      String(r.offset),
      String(r.length),
      r.type + (r.truncated ? ` (truncated: ${r.truncated})` : ""),
      String(r.status ?? ""),
      r.http_content_type ?? r.content_type,
      r.payload_type === "application/x-shockwave-flash" ? "swf" : "",
      r.block_digest_ok && r.payload_digest_ok !== false ? "ok" : "WRONG",
      r.uri,
    ]);
  const widths = rows[0].map((_, c) => Math.max(...rows.map((row) => row[c].length)));
  for (const row of rows) console.log(row.map((cell, c) => cell.padEnd(widths[c])).join("  ").trimEnd());
  console.log(`${records.length} records read by warcio; block and payload digests ${problems.length ? "checked: " + problems.length + " problem(s)" : "all recomputed and matching"}`);
  for (const p of problems) console.log("problem: " + p);
}
// Not process.exit(), which would cut a long listing short in a pipe.
process.exitCode = problems.length ? 1 : 0;
