"""A slow network between X clients and an X server: a proxy on a display
of its own that passes each client's bytes to the server, and the server's
back, each after a delay, and counts the round trips each client waits for.
It passes bytes only, no file descriptors: a client that shares memory with
the server through them cannot use it here, as over any network.

A round trip is a time the client waits for a reply: it sent a request that
has one and then nothing more until that reply came back. Replies that come
back together after one wait are one round trip, as are requests sent
together before it. The proxy reads the X protocol's framing only: requests
by their lengths, and what the server sends by its 32-byte units and the
lengths of replies.

It also tells when it passes a pointer button's press to the client, and
when the client last sent anything, so that the time a click takes can be
measured where the client sees it.
"""

import asyncio
import os
import socket
import struct
import threading

from xsession import LOCK, SOCKET, display_taken

# Where the search for a free display for the proxy starts.
FIRST_DISPLAY = 200
REPLY = 1
GENERIC_EVENT = 35
BUTTON_PRESS = 4
# The input extension's button press, which Qt takes its clicks from, comes
# as a generic event of that type.
INPUT_BUTTON_PRESS = 4


class Traffic:
    """What one client and the server said to each other, as seen by the
    proxy: the round trips the client waited for, and when."""

    def __init__(self):
        self.round_trips = 0
        self.waited = []  # the major opcode of the request each wait was for
        self.pressed = None  # when the last button press was passed on
        self.last_request = None  # when the client last sent anything
        self._sequence = 0
        self._chunks = 0
        self._chunk_of = {}  # a request's sequence number (16 bits): its chunk and opcode
        self._counted = 0  # the last chunk after which a wait was counted
        self._to_server = b""
        self._to_client = b""
        self._set_up = [False, False]

    def from_client(self, data, now):
        self._chunks += 1
        self.last_request = now
        self._to_server += data
        if not self._set_up[0]:
            if len(self._to_server) < 12:
                return
            names, data_length = struct.unpack_from("<HH", self._to_server, 6)
            size = 12 + names + (-names % 4) + data_length + (-data_length % 4)
            if len(self._to_server) < size:
                return
            self._to_server = self._to_server[size:]
            self._set_up[0] = True
        while len(self._to_server) >= 4:
            length = struct.unpack_from("<H", self._to_server, 2)[0]
            if length == 0:  # a big request: the length follows
                if len(self._to_server) < 8:
                    return
                length = struct.unpack_from("<I", self._to_server, 4)[0]
            if len(self._to_server) < 4 * length:
                return
            self._to_server_opcode = self._to_server[0]
            self._to_server = self._to_server[4 * length:]
            self._sequence = (self._sequence + 1) & 0xFFFF
            self._chunk_of[self._sequence] = (self._chunks, self._to_server_opcode)

    def to_client(self, data, now):
        self._to_client += data
        if not self._set_up[1]:
            if len(self._to_client) < 8:
                return
            size = 8 + 4 * struct.unpack_from("<H", self._to_client, 6)[0]
            if len(self._to_client) < size:
                return
            self._to_client = self._to_client[size:]
            self._set_up[1] = True
        while len(self._to_client) >= 32:
            kind = self._to_client[0] & 0x7F
            size = 32
            if kind in (REPLY, GENERIC_EVENT):
                size += 4 * struct.unpack_from("<I", self._to_client, 4)[0]
            if len(self._to_client) < size:
                return
            if kind == REPLY:
                chunk, opcode = self._chunk_of.pop(struct.unpack_from("<H", self._to_client, 2)[0],
                                                   (0, 0))
                # The client has sent nothing since the request: it waited.
                if chunk == self._chunks and chunk != self._counted:
                    self._counted = chunk
                    self.round_trips += 1
                    self.waited.append(opcode)
            elif kind == BUTTON_PRESS or (
                    kind == GENERIC_EVENT
                    and struct.unpack_from("<H", self._to_client, 8)[0] == INPUT_BUTTON_PRESS):
                self.pressed = now
            self._to_client = self._to_client[size:]


class SlowNetwork:
    """The proxy, on a display of its own, for the X server on a display:
    DISPLAY=proxy.display reaches the server through it. Each connection's
    traffic is in connections, in the order they came."""

    def __init__(self, server_display, delay_ms):
        self._server = SOCKET.format(int(server_display.lstrip(":").split(".")[0]))
        self._delay = delay_ms / 1000
        self.connections = []
        self._loop = asyncio.new_event_loop()
        self._listening = self._listen()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)
        self._thread.start()

    def _listen(self):
        for number in range(FIRST_DISPLAY, FIRST_DISPLAY + 1000):
            if display_taken(number):
                continue
            try:
                lock = os.open(LOCK.format(number), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(lock, f"{os.getpid():10}\n".encode())
            os.close(lock)
            self._lock = LOCK.format(number)
            self._path = SOCKET.format(number)
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(self._path)
            self.display = f":{number}"
            return asyncio.run_coroutine_threadsafe(self._serve(listener), self._loop)
        raise RuntimeError("no free display for the proxy")

    async def _serve(self, listener):
        return await asyncio.start_unix_server(self._connect, sock=listener)

    async def _connect(self, client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_unix_connection(self._server)
        traffic = Traffic()
        self.connections.append(traffic)
        await asyncio.gather(self._pass(client_reader, server_writer, traffic.from_client, None),
                             self._pass(server_reader, client_writer, None, traffic.to_client))

    async def _pass(self, reader, writer, arrived, passed):
        loop = asyncio.get_running_loop()
        waiting = asyncio.Queue()

        async def send():
            while True:
                due, data = await waiting.get()
                await asyncio.sleep(max(0, due - loop.time()))
                if not data:
                    writer.close()
                    return
                if passed:
                    passed(data, loop.time())
                writer.write(data)
                await writer.drain()

        sending = asyncio.create_task(send())
        while True:
            try:
                data = await reader.read(1 << 16)
            except ConnectionError:
                data = b""
            now = loop.time()
            if data and arrived:
                arrived(data, now)
            waiting.put_nowait((now + self._delay, data))
            if not data:
                break
        try:
            await sending
        except ConnectionError:
            pass

    def now(self):
        return self._loop.time()

    async def _shut(self, server):
        server.close()
        others = [task for task in asyncio.all_tasks() if task is not asyncio.current_task()]
        for task in others:
            task.cancel()
        # Each ends as it is cancelled, before the loop stops.
        await asyncio.gather(*others, return_exceptions=True)

    def close(self):
        server = self._listening.result(timeout=5)
        asyncio.run_coroutine_threadsafe(self._shut(server), self._loop).result(timeout=5)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(timeout=5)
        self._loop.close()
        for path in (self._path, self._lock):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
