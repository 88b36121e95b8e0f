// An echo server and its client on the loopback address, then a child
// process whose output is read through a pipe. Everything runs in an async
// function while the application loop turns; it quits when it is done.
//   zelto samples/sys/echo.js
import { TCP, spawn } from "@sys";

// The bytes here are plain ASCII.
const text = bytes => String.fromCharCode(...new Uint8Array(bytes));

// Sends back whatever one connection sends, until it ends.
async function echo(conn) {
    for (;;) {
        const chunk = await conn.read();
        if (chunk === undefined) break;
        await conn.write(chunk);
    }
    conn.close();
}

async function talk() {
    const server = new TCP();
    server.bind({ ip: "127.0.0.1", port: 0 }); // port 0: the system picks a free one
    server.listen();
    const address = server.getsockname();
    console.log(`echo server on ${address.ip}:${address.port}`);
    const served = server.accept().then(echo);

    const client = new TCP();
    await client.connect(address);
    await client.write("hello over loopback");
    await client.shutdown(); // no more to send: the server sees the end
    let answer = "";
    for (let chunk; (chunk = await client.read()) !== undefined;) answer += text(chunk);
    client.close();
    await served;
    server.close();
    console.log(`echoed: ${answer}`);
}

async function list() {
    const child = spawn(["ls", "-1", "/"], { stdout: "pipe" });
    let output = "";
    for (let chunk; (chunk = await child.stdout.read()) !== undefined;) output += text(chunk);
    const status = await child.wait();
    const names = output.split("\n").filter(n => n);
    console.log(`ls printed ${names.length} entries (${names.slice(0, 3).join(", ")}, ...), exit status ${status.exit_status}`);
}

talk()
    .then(list)
    .then(() => application.quit(0), e => { console.log(`failed: ${e}`); application.quit(1); });
application.run();
