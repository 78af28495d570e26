"""The charts relax19's tools draw, with matplotlib, each written as PNG and SVG.

points_by_group: a value measured several times for each group (a machine)
and series (a build): a bar at the median, every run a point on it, the
least and most as a whisker.
lines_by_workers: one or more panels of y against workers, a line a series.
"""

import os
import statistics
import textwrap


class ChartsUnavailable(Exception):
    """matplotlib cannot be imported: the caller says so and goes on without a chart."""


def _pyplot():
    try:
        import matplotlib
    except ImportError as error:
        raise ChartsUnavailable(
            "matplotlib is not installed for this Python (Debian and Ubuntu: apt-get install "
            "python3-matplotlib, for /usr/bin/python3)") from error
    # No display is needed or wanted: the charts go to files.
    matplotlib.use("Agg")
    # The same records give the same SVG, byte for byte: no date, no random ids.
    matplotlib.rcParams["svg.hashsalt"] = "relax19"
    # Text kept as text: the SVG can be searched and its labels read.
    matplotlib.rcParams["svg.fonttype"] = "none"
    import matplotlib.pyplot as pyplot
    return pyplot


def chart_paths(stem):
    """The two files a chart named `stem` is written to."""
    return [stem + ".png", stem + ".svg"]


def _save(pyplot, figure, stem):
    paths = chart_paths(stem)
    folder = os.path.dirname(stem)
    if folder:
        os.makedirs(folder, exist_ok=True)
    figure.savefig(paths[0], dpi=120, metadata={"Software": None})
    figure.savefig(paths[1], metadata={"Date": None, "Creator": None})
    pyplot.close(figure)
    return paths


def points_by_group(values, title, ylabel, stem, hollow=()):
    """values: {(group, series): [numbers]}, groups and series in the order
    they first appear. hollow: the (group, series, index) of runs to draw as
    open points (disturbed ones). Returns the files written."""
    pyplot = _pyplot()
    groups, series = [], []
    for group, name in values:
        if group not in groups:
            groups.append(group)
        if name not in series:
            series.append(name)
    present = {group: [name for name in series if values.get((group, name))] for group in groups}
    # Bars no wider than a third of a group's room, however few there are.
    width = min(0.3, 0.8 / max(len(names) for names in present.values()))
    bars = sum(len(names) for names in present.values())
    figure, axes = pyplot.subplots(figsize=(min(14.0, 6.5 + 0.8 * bars + 0.6 * len(groups)), 4.8))
    colours = pyplot.rcParams["axes.prop_cycle"].by_key()["color"]
    colour_of = {name: colours[place % len(colours)] for place, name in enumerate(series)}
    labelled = set()
    for slot, group in enumerate(groups):
        names = present[group]
        for place, name in enumerate(names):
            runs = values[(group, name)]
            colour = colour_of[name]
            x = slot + width * (place - (len(names) - 1) / 2)
            median = statistics.median(runs)
            axes.bar(x, median, width * 0.9, color=colour, alpha=0.35, label=None if name in labelled else name)
            labelled.add(name)
            if len(runs) > 1:
                axes.errorbar(x, median, yerr=[[median - min(runs)], [max(runs) - median]], fmt="none",
                              ecolor=colour, capsize=4, linewidth=1.2)
            for index, run in enumerate(runs):
                open_point = (group, name, index) in hollow
                axes.plot(x, run, "o", markersize=5, markeredgecolor=colour,
                          markerfacecolor="white" if open_point else colour)
            # The spread in words too: beside a bar from zero its whisker is short.
            label = f"{median:,.0f}"
            if len(runs) > 1 and median:
                label += f"\n±{(max(runs) - min(runs)) / 2 / median * 100:.1f} %"
            axes.annotate(label, (x, max(runs)), textcoords="offset points", xytext=(0, 5),
                          ha="center", va="bottom", fontsize=8)
    axes.set_xticks(range(len(groups)))
    # A processor's brand is long: wrapped, so that labels side by side stay apart.
    axes.set_xticklabels(["\n".join(textwrap.fill(part, 24) for part in group.split("\n")) for group in groups],
                         fontsize=8)
    axes.set_xlim(-0.6, len(groups) - 0.4)
    axes.set_ylabel(ylabel)
    # Room above the highest run for its label.
    axes.set_ylim(0, 1.18 * max(max(runs) for runs in values.values() if runs) or 1.0)
    axes.set_title(title, fontsize=10)
    axes.grid(axis="y", alpha=0.3)
    axes.legend(title="build", fontsize=8, title_fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1.0))
    figure.tight_layout()
    return _save(pyplot, figure, stem)


def lines_by_workers(panels, title, stem, xlabel="workers", dashed=()):
    """panels: [(ylabel, {series: [(workers, y), ...]})], drawn one above the
    other on a shared axis of workers (powers of two spaced evenly), each
    from 0. dashed: the series drawn as a dashed line without points (a
    reference, not a measurement). Returns the files written."""
    pyplot = _pyplot()
    figure, axes_list = pyplot.subplots(len(panels), 1, sharex=True, squeeze=False,
                                        figsize=(7.0, 2.0 + 2.6 * len(panels)))
    ticks = set()
    for axes, (ylabel, series) in zip((row[0] for row in axes_list), panels):
        for name, points in series.items():
            points = sorted(points)
            ticks.update(x for x, _ in points)
            axes.plot([x for x, _ in points], [y for _, y in points], "--" if name in dashed else "o-",
                      markersize=4, label=name)
        axes.set_ylabel(ylabel)
        axes.set_ylim(bottom=0)
        axes.grid(alpha=0.3)
        if len(series) > 1:
            axes.legend(fontsize=8)
    bottom = axes_list[-1][0]
    bottom.set_xscale("log", base=2)
    bottom.set_xticks(sorted(ticks))
    bottom.set_xticklabels([str(tick) for tick in sorted(ticks)])
    bottom.set_xlabel(xlabel)
    axes_list[0][0].set_title(title)
    figure.tight_layout()
    return _save(pyplot, figure, stem)
