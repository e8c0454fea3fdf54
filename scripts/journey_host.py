#!/usr/bin/python3
"""The host of a team room for the window journey, on the development server.

journey_host.py BASE_URL DIR

Registers "Hana", creates a quick room and writes its code to DIR/code and
the answer it will give to DIR/answer; stays present (the realtime socket,
following the room and then its session) as the app's own host would. Once a
second member has joined it starts the session and takes every host step of
the first card as the host's client does: the draw (again past any card not
answered in plain writing), the thinking with its timer and its own answer;
once every member has answered and the file DIR/reveal appears, the reveal;
once DIR/vote appears, its counter-argument as the round's devil's advocate,
the opening of the vote and its ballot (for the other member's answer, so
that a vote of theirs for the host's ties the round); once the round has
closed and DIR/pin appears, the pin of the leaders and the move to the
canvas. The files let the journey look at each phase before the host moves
on. Each step is one line in DIR/host.log; "failed: ..." says what went
wrong. It runs until SIGTERM.

Standard library only: HTTP by urllib and a small WebSocket client (text
frames, masked as a client's must be).
"""
import base64
import json
import os
import select
import signal
import socket
import struct
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

NAME = "Hana"
ANSWER = "New hires wait 3 days for their accounts"
DISSENT = "Maybe the first week is fine and the real gap is the second month"


class Server:
    def __init__(self, base):
        self.base = base.rstrip("/")
        self.token = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method)
        request.add_header("Content-Type", "application/json; charset=utf-8")
        if self.token:
            request.add_header("Authorization", "Bearer " + self.token)
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as error:
            raise RuntimeError("%s %s: %d %s" % (method, path, error.code, error.read().decode(errors="replace")))


class Realtime:
    """The realtime socket: JSON text frames out, pings answered."""

    def __init__(self, base):
        url = urllib.parse.urlparse(base)
        port = url.port or 80
        self.sock = socket.create_connection((url.hostname, port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        head = ("GET %s/ws HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n") % (url.path.rstrip("/"), url.hostname,
                                                                               port, key)
        self.sock.sendall(head.encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the realtime socket closed during its upgrade")
            reply += chunk
        status = reply.split(b"\r\n", 1)[0].decode(errors="replace")
        if status.split(" ")[1:2] != ["101"]:
            raise RuntimeError("the realtime upgrade was refused: " + status)
        self.buffer = reply.split(b"\r\n\r\n", 1)[1]

    def send(self, message):
        payload = json.dumps(message).encode()
        mask = os.urandom(4)
        if len(payload) < 126:
            head = struct.pack("!BB", 0x81, 0x80 | len(payload))
        else:
            head = struct.pack("!BBH", 0x81, 0x80 | 126, len(payload))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def serve(self, wait):
        """Reads what arrives within wait seconds and answers the pings."""
        if select.select([self.sock], [], [], wait)[0]:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the server closed the realtime socket")
            self.buffer += chunk
        while len(self.buffer) >= 2:
            length, at = self.buffer[1] & 0x7F, 2
            if length == 126:
                length, at = (struct.unpack("!H", self.buffer[2:4])[0], 4) if len(self.buffer) >= 4 else (None, 0)
            elif length == 127:
                length, at = (struct.unpack("!Q", self.buffer[2:10])[0], 10) if len(self.buffer) >= 10 else (None, 0)
            if length is None or len(self.buffer) < at + length:
                return
            opcode, payload = self.buffer[0] & 0x0F, self.buffer[at:at + length]
            self.buffer = self.buffer[at + length:]
            if opcode == 0x8:
                raise RuntimeError("the server closed the realtime socket")
            if opcode == 0x1 and json.loads(payload).get("type") == "ping":
                self.send({"type": "pong"})


class Host:
    def __init__(self, base, folder):
        self.server = Server(base)
        self.folder = folder
        self.log = open(os.path.join(folder, "host.log"), "a", buffering=1)
        self.realtime = None

    def say(self, line):
        self.log.write(line + "\n")

    def until(self, what, check, seconds=60):
        """Serves the socket until check() gives a value."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = check()
            if found:
                return found
            self.realtime.serve(0.25)
        raise RuntimeError("gave up waiting for " + what)

    def cue(self, name):
        """Waits for the journey's word to take the next step."""
        self.until("the journey's word to " + name, lambda: os.path.exists(os.path.join(self.folder, name)), 180)

    def run(self):
        s = self.server
        email = "hana-%s@journey.test" % base64.b32encode(os.urandom(5)).decode().lower()
        signed = s.call("POST", "/auth/register", {"email": email, "password": "journey-host-1", "display_name": NAME})
        s.token, me = signed["token"], signed["user"]["id"]
        room = s.call("POST", "/rooms", {"problem": "New hires leave within their first 90 days",
                                         "session_type": "quick", "max_players": 4})
        self.realtime = Realtime(s.base)
        self.realtime.send({"type": "auth", "token": s.token})
        self.realtime.send({"type": "subscribe", "channel": "room:" + room["id"]})
        with open(os.path.join(self.folder, "code"), "w") as out:
            out.write(room["code"] + "\n")
        with open(os.path.join(self.folder, "answer"), "w") as out:
            out.write(ANSWER + "\n")
        self.say("room %s" % room["code"])

        members = lambda: [m for m in s.call("GET", "/rooms/%s/members" % room["id"]) if m["user_id"] != me]
        self.until("a member to join", lambda: any(m["is_connected"] for m in members()), 120)
        self.say("joined %s" % members()[0]["display_name"])
        session = s.call("POST", "/sessions", {"room_id": room["id"], "recipe": {"see": 1, "think": 1}})["id"]
        self.realtime.send({"type": "subscribe", "channel": "session:" + session})
        state = lambda: s.call("GET", "/sessions/%s/state" % session)
        drawn = s.call("POST", "/sessions/%s/draw" % session, {})
        # The journey answers in writing: a card answered otherwise (a
        # choice, a sort) is drawn again, so that every run plays the same way.
        others = answered_otherwise()
        while drawn["card_id"] in others:
            drawn = s.call("POST", "/sessions/%s/redraw" % session, {})
        card = drawn["id"]
        s.call("PATCH", "/sessions/%s/phase" % session, {"phase": "thinking"})
        s.call("POST", "/sessions/%s/timer/start" % session, {"seconds": 300})
        s.call("POST", "/session-cards/%s/answer" % card, {"content": ANSWER})
        self.say("card %s" % card)

        everyone = lambda: (lambda st: st["submitted_count"] >= max(2, st["expected_count"]))(state())
        self.until("every member's answer", everyone, 180)
        self.say("answered")
        self.cue("reveal")
        s.call("POST", "/session-cards/%s/reveal" % card, {})
        self.say("revealed")
        self.cue("vote")
        s.call("POST", "/session-cards/%s/dissent" % card, {"body": DISSENT})
        s.call("PATCH", "/sessions/%s/phase" % session, {"phase": "voting"})
        theirs = [a for a in state()["answers"] if a["session_card_id"] == card and a["user_id"] != me]
        s.call("POST", "/sessions/%s/votes" % session,
               {"session_card_id": card, "target_id": theirs[0]["id"], "vote_type": "insight"})
        self.say("voted")

        phase = lambda: state()["session"]["phase"]
        self.until("the round to close", lambda: phase() == "vote_result", 180)
        self.say("vote result")
        self.cue("pin")
        tally = s.call("GET", "/sessions/%s/votes/tally?vote_type=insight&session_card_id=%s" % (session, card))
        most = max(tally.values(), default=0)
        for leader in sorted(target for target, votes in tally.items() if votes == most and most > 0):
            s.call("POST", "/sessions/%s/pin" % session, {"answer_id": leader})
        s.call("PATCH", "/sessions/%s/phase" % session, {"phase": "canvas_update"})
        self.say("canvas")
        while True:
            self.realtime.serve(1)


def answered_otherwise():
    """The ids of the cards not answered in plain writing, from the app's own decks."""
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "cards")
    ids = set()
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as deck:
            cards = json.load(deck)
        if isinstance(cards, list):
            ids.update(c["id"] for c in cards if (c.get("interaction_config") or {}).get("input"))
    return ids

def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    host = Host(argv[1], argv[2])
    try:
        host.run()
    except Exception as error:
        host.say("failed: %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
