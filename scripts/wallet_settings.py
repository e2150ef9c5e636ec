"""The wallet's settings file as the benchmark and soak scripts prepare it."""


def set_server(settings, url):
    """The server setting in the profile's QSettings INI file, the rest left as it is."""
    settings.parent.mkdir(parents=True, exist_ok=True)
    lines = settings.read_text().splitlines() if settings.exists() else []
    lines = [line for line in lines if not line.startswith("server=")]
    if "[General]" not in lines:
        lines = ["[General]", ""] + lines
    lines.insert(lines.index("[General]") + 1, "server=" + url)
    settings.write_text("\n".join(lines) + "\n")
