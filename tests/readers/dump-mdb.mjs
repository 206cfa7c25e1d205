// Prints what mdb-reader sees in an .mdb file, for the jet writer's tests.
//
// Usage: node dump-mdb.mjs FILE [--rows]
// Output, one JSON document per line:
//   {"table": NAME, "rowCount": N, "columns": [{"name", "type", "size", "autoLong"}...]}
//   then with --rows one JSON array per row, values in column order:
//   numbers as numbers, text as strings, null, true/false, dates as
//   {"date": milliseconds since 1970 UTC}, binary as {"hex": "01ab"},
//   anything else as {"other": String(value)}.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, ...flags] = process.argv.slice(2);
if (!file) {
  console.error("usage: node dump-mdb.mjs FILE [--rows]");
  process.exit(2);
}
const withRows = flags.includes("--rows");

function encode(value) {
  if (value === null || value === undefined) return null;
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "string") return value;
  if (value instanceof Date) return { date: value.getTime() };
  if (Buffer.isBuffer(value)) return { hex: value.toString("hex") };
  return { other: String(value) };
}

const reader = new MDBReader(readFileSync(file));
for (const name of reader.getTableNames()) {
  const table = reader.getTable(name);
  const columns = table.getColumns();
  process.stdout.write(JSON.stringify({
    table: name,
    rowCount: table.rowCount,
    columns: columns.map((c) => ({ name: c.name, type: c.type, size: c.size, autoLong: !!c.autoLong })),
  }) + "\n");
  if (!withRows) continue;
  const names = columns.map((c) => c.name);
  // Read in slices so a large table does not need one huge array.
  const slice = 50000;
  for (let offset = 0; offset < table.rowCount; offset += slice) {
    const rows = table.getData({ columns: names, rowOffset: offset, rowLimit: slice });
    let out = "";
    for (const row of rows) out += JSON.stringify(names.map((n) => encode(row[n]))) + "\n";
    process.stdout.write(out);
  }
}
