"""A JACK server of a test's own: the dummy driver, so no sound card is needed, under a server name
no other test uses; a recording of ports through jack_rec; and the server's transport, started and
stopped as a host's transport buttons would."""
import ctypes
import os
import signal
import subprocess
import time

# Synchronous: every cycle waits for the whole graph, so a cycle that runs late on a busy machine
# makes the next one start late rather than lose a client's output. Not real-time: the machine is
# shared, and the dummy driver keeps time on its own.
JACKD = ["jackd", "--no-realtime", "--sync", "--timeout", "10000"]
START_SECONDS = 20
STOP_SECONDS = 10
RECORDER_CLIENT = "jackrec"

JACK_NO_START_SERVER = 0x01
JACK_SERVER_NAME = 0x04
PR_SET_PDEATHSIG = 1


def ending_with_this_process(signal_number=signal.SIGTERM):
    """For subprocess's preexec_fn: the child gets the signal when the test's process ends, however it
    ends (a CTest timeout kills it), so no server or host outlives the test."""
    libc = ctypes.CDLL(None)
    return lambda: libc.prctl(PR_SET_PDEATHSIG, signal_number)


class JackServer:
    """jackd on the dummy driver while the with block runs; environment() points clients at it.

    Give each test a fixed name of its own, and run one at a time: JACK keeps a registry of eight
    server names, and a server that did not end cleanly keeps its entry until a server of the same
    name starts again. Stop the server before killing a client: a server whose client was killed
    waits for it every cycle until the client timeout, and then does not end cleanly."""

    def __init__(self, name, rate, period, log_path):
        self.name, self.rate, self.period, self.log_path = name, rate, period, log_path

    def environment(self, base=None):
        return dict(base if base is not None else os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_START_SERVER="1")

    def __enter__(self):
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [*JACKD, "--name", self.name, "-d", "dummy", "-r", str(self.rate), "-p", str(self.period)],
            stdout=self.log, stderr=subprocess.STDOUT, env=self.environment(),
            preexec_fn=ending_with_this_process())
        waited = subprocess.run(["jack_wait", "--server", self.name, "--wait", "--timeout", str(START_SECONDS)],
                                capture_output=True, text=True, env=self.environment())
        if waited.returncode != 0 or self.process.poll() is not None:
            self.stop()
            raise RuntimeError(f"jackd did not start: {open(self.log_path).read()}")
        return self

    def __exit__(self, *exception):
        self.stop()
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=STOP_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def ports(self):
        listed = subprocess.run(["jack_lsp"], capture_output=True, text=True, env=self.environment())
        return listed.stdout.split()

    def wait_for_ports(self, ports, seconds):
        deadline = time.monotonic() + seconds
        while not set(ports) <= set(self.ports()):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.2)
        return True

    def connections(self):
        """Each port's connections, as jack_lsp -c lists them."""
        listed = subprocess.run(["jack_lsp", "-c"], capture_output=True, text=True, env=self.environment())
        connected, port = {}, None
        for line in listed.stdout.splitlines():
            if line.startswith((" ", "\t")):
                connected.setdefault(port, []).append(line.strip())
            else:
                port = line.strip()
                connected.setdefault(port, [])
        return connected

    def record(self, ports, path, seconds):
        """Records the ports into a 32-bit WAV file for the given time: returns jack_rec's process,
        which ends when the time is up, once every port is connected to it, or None when they are
        not within START_SECONDS."""
        recorder = subprocess.Popen(["jack_rec", "-f", path, "-d", str(seconds), "-b", "32", *ports],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    env=self.environment(), preexec_fn=ending_with_this_process())
        deadline = time.monotonic() + START_SECONDS
        while recorder.poll() is None and time.monotonic() < deadline:
            connected = self.connections()
            if all(any(c.startswith(RECORDER_CLIENT + ":") for c in connected.get(port, [])) for port in ports):
                return recorder
            time.sleep(0.1)
        recorder.kill()
        recorder.wait()
        return None

    def start_transport(self):
        """Moves the transport to the start and rolls it."""
        with TransportClient(self.name) as transport:
            transport.locate(0)
            transport.start()

    def stop_transport(self):
        with TransportClient(self.name) as transport:
            transport.stop()


class TransportClient:
    """A JACK client that only moves the server's transport (libjack through ctypes)."""

    def __init__(self, server_name):
        self.server_name = server_name
        self.jack = ctypes.CDLL("libjack.so.0")
        self.jack.jack_client_open.restype = ctypes.c_void_p
        for function in ("jack_activate", "jack_client_close", "jack_transport_start", "jack_transport_stop"):
            getattr(self.jack, function).argtypes = [ctypes.c_void_p]
        self.jack.jack_transport_locate.argtypes = [ctypes.c_void_p, ctypes.c_uint32]

    def __enter__(self):
        status = ctypes.c_int(0)
        self.client = self.jack.jack_client_open(b"transport", JACK_NO_START_SERVER | JACK_SERVER_NAME,
                                                 ctypes.byref(status), self.server_name.encode())
        if not self.client:
            raise RuntimeError(f"cannot open a JACK client on {self.server_name} (status {status.value:#x})")
        self.jack.jack_activate(self.client)
        return self

    def __exit__(self, *exception):
        self.jack.jack_client_close(self.client)
        return False

    def locate(self, frame):
        self.jack.jack_transport_locate(self.client, frame)

    def start(self):
        self.jack.jack_transport_start(self.client)

    def stop(self):
        self.jack.jack_transport_stop(self.client)
