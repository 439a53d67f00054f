/*
 * Builds one self-contained HTML page on which a training run can be stepped through. html_page
 * writes the markup, the finished picture and the script; run_json turns the run into the constant
 * RUN, the script's only source of data. In the browser the address's hash holds the place shown:
 * the controls write it through go(), and show() reads it back and redraws everything. The keys
 * written by run_json and the element ids in the markup are therefore a contract with the script,
 * and the script has to come after both.
 */
#include "plot/html_page.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "plot/picture_text.h"
#include "plot/step_table.h"
#include "plot/svg_document.h"
#include "system/shown_text.h"

namespace trainers::plot {
namespace {

// `text` as a JSON string, its bytes first escaped as the explanations show
// them, so that it is ASCII; "</" is written "<\/" so that no text ends the
// page's script.
std::string json_string(std::string_view text) {
  // Two layers of escaping, in this order: a backslash written by shown_text is doubled below, so
  // the reader of the page sees the escape itself and not the byte it stands for.
  const std::string shown = system::shown_text(text);
  std::string json = "\"";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    // A bare quote would end the string early and a bare backslash would swallow the next
    // character, so each gets a backslash before it: a"b becomes a\"b.
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '/' && i > 0 && shown[i - 1] == '<') {
      // The "<" is already written, so only the slash changes. An HTML parser ends a script at
      // "</script" even inside a string literal, while JavaScript reads "\/" as a plain "/", so
      // the label itself is unchanged.
      json += "\\/";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // Control characters may not stand raw in a JSON string. The escape is six characters long,
      // so it fits the buffer of 8 with its end mark.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  json += '"';
  return json;
}

// Text of UTF-8 (the picture's own sentences) as a JSON string: ASCII kept,
// every other character as \u escapes of its UTF-16 units.
std::string json_utf8(std::string_view text) {
  // Decodes one character a pass and writes it as ASCII, so the text survives whatever happens to
  // the page's encoding. Continuation bytes are taken as they come without a check, so the input
  // has to be well-formed UTF-8.
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The byte stands for itself unless one of the branches below recognises it as the lead of a
    // longer sequence that still fits in the text. That bound keeps the reads at i + 1 to i + 3
    // inside it.
    unsigned code = c;
    std::size_t length = 1;
    if (c >= 0xF0 && i + 3 < text.size() + 0) {
      code = (c & 0x07u) << 18 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12 |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && i + 2 < text.size()) {
      // The lead byte gives the top 4 bits and each byte after it 6 more. The minus sign, bytes E2
      // 88 92, gives 0x2000 + 0x200 + 0x12 = 0x2212.
      code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && i + 1 < text.size()) {
      code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    }
    // Advances past the whole sequence before anything is written; the loop header has no step of
    // its own.
    i += length;
    char escaped[16];
    if (code == '"' || code == '\\') {
      json += '\\';
      json += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F && code != '<') {
      json += static_cast<char>(code);
    } else if (code >= 0x10000) {
      const unsigned v = code - 0x10000;
      std::snprintf(escaped, sizeof escaped, "\\u%04x\\u%04x", 0xD800 + (v >> 10),
                    0xDC00 + (v & 0x3FF));
      json += escaped;
    } else {
      // Reached by control characters, "<", 0x7F and everything up to 0xFFFF, so four digits are
      // always enough.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      json += escaped;
    }
  }
  json += '"';
  return json;
}

// The numbers are written without quotes, because the script calculates with them: what
// weight_text returns has to read as a number literal. An empty vector gives "[]". run_json uses
// this for the inputs of patterns as well as for weights.
std::string json_weights(const std::vector<double>& w) {
  std::string json = "[";
  for (std::size_t i = 0; i < w.size(); ++i) {
    json += i > 0 ? "," : "";
    json += weight_text(w[i]);
  }
  json += ']';
  return json;
}

// The run as the page's script reads it.
std::string run_json(std::string_view text_name, const PlotSet& plot_set,
                     const TrainingRecord& record) {
  const trainset::TrainingSet& set = plot_set.set;
  // These sentences are the picture's own UTF-8 and go through json_utf8, while the labels below
  // go through json_string, which shows their bytes escaped. "n" counts the bias, so the script
  // takes 3 for two inputs and a line, 2 for one input and a threshold, and draws bars for any
  // other.
  std::string json = join(
      {"{\"heading\":", json_utf8(heading_text(text_name, record.rule)),
       ",\"outcome\":", json_utf8(outcome_sentence(plot_set, record)),
       ",\"proof\":", json_utf8(proof_text(plot_set, record)), ",\"n\":", std::to_string(set.n),
       ",\"mistakes\":", json_utf8(mistakes_word(record.rule)),
       ",\"width\":", std::to_string(record.history.width()), ",\"patterns\":["});
  for (int k = 1; k <= set.pattern_count; ++k) {
    const auto x = plot_set.patterns.pattern(k);
    // Leaves out the last value, which belongs to the bias: the script expects x[0] and x[1] to be
    // inputs. The copy also turns the values into the doubles json_weights takes.
    const std::vector<double> inputs(x.begin(), x.end() - 1);
    const auto at = static_cast<std::size_t>(k - 1);
    // Patterns are written in order from 1, and the script finds pattern k at index k - 1, so none
    // may be skipped or moved. A pattern without a label gets an empty one and keeps its place.
    json +=
        join({k > 1 ? "," : "", "{\"label\":",
              json_string(at < plot_set.labels.size() ? plot_set.labels[at] : std::string()),
              ",\"x\":", json_weights(inputs), ",\"target\":", std::to_string(set.target(k)), "}"});
  }
  json += "],\"conflict\":[";
  for (std::size_t i = 0; i < record.conflict.size(); ++i) {
    // The numbers stay counted from 1, as the script compares them with its index plus 1.
    json += join({i > 0 ? "," : "", std::to_string(record.conflict[i])});
  }
  // Every column kept: one an epoch while the run is short.
  json += "],\"epochs\":[";
  bool first = true;
  for (const EpochColumn& column : record.history.columns()) {
    // A column is known by its last epoch, the one its weights belong to, and by the most mistakes
    // of any one epoch in it, not by their sum. The script looks for the first column whose epoch
    // is not below the one asked for: with columns ending at 2, 4 and 6, "#epoch=3" shows the one
    // ending at 4, which does hold epoch 3.
    json += join({first ? "" : ",", "{\"epoch\":", std::to_string(column.last), ",\"errors\":",
                  std::to_string(column.most), ",\"w\":", json_weights(column.weights), "}"});
    first = false;
  }
  json += "],\"steps\":[";
  // The steps are worked out afresh by training_steps and each carries a full weight vector, so
  // they are written only while epochs times patterns stays within the limit; 10 epochs of 4
  // patterns count as 40. Otherwise the array stays empty and the script hides the "step by step"
  // box.
  if (record.epochs > 0 && record.epochs * set.pattern_count <= MOST_PAGE_STEPS) {
    // The loop over the columns has left this false. Without the reset the array would open with a
    // comma, which JavaScript reads as an empty first element.
    first = true;
    for (const TrainingStep& step : training_steps(plot_set, record.rule, record.epochs)) {
      // "changed" is a bare 1 or 0 because the script tests it for truth, and the string "0" would
      // count as true. The pattern's number is counted from 1; the script subtracts 1 to find its
      // label and marks the pattern by it.
      json += join({first ? "" : ",", "{\"epoch\":", std::to_string(step.epoch),
                    ",\"pattern\":", std::to_string(step.pattern), ",\"s\":", step.net_input,
                    ",\"changed\":", step.changed ? "1" : "0",
                    ",\"w\":", json_weights(step.weights), "}"});
      first = false;
    }
  }
  json += "]}";
  return json;
}

// The page's script: draws the place the address or the controls ask for.
constexpr std::string_view SCRIPT = R"js(
"use strict";
const NS = "http://www.w3.org/2000/svg";
const BLUE = "#0072B2", ORANGE = "#D55E00", INK = "#1A1A1A", MUTED = "#595959";
const live = document.getElementById("live");
const slider = document.getElementById("slider");
const bySteps = document.getElementById("by-steps");
const state = document.getElementById("state");
const stepsShown = RUN.steps.length > 0;
if (!stepsShown) bySteps.parentNode.style.display = "none";

function el(name, attributes, text) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  live.appendChild(e);
  return e;
}
function padded(lo, hi) {
  const pad = Math.max((hi - lo) * 0.15, 0.5);
  return [lo - pad, hi + pad];
}
function scale(domain, a, b) { return v => a + (v - domain[0]) * (b - a) / (domain[1] - domain[0]); }

// The place shown: an epoch (an index into RUN.epochs) or a step.
function place() {
  const m = /^#(epoch|step)=(\d+)$/.exec(location.hash);
  if (m && m[1] === "step" && stepsShown) {
    return {steps: true, at: Math.min(Math.max(+m[2], 1), RUN.steps.length)};
  }
  let at = RUN.epochs.length;
  if (m && m[1] === "epoch") {
    const wanted = +m[2];
    at = RUN.epochs.findIndex(e => e.epoch >= wanted) + 1 || RUN.epochs.length;
  }
  return {steps: false, at: Math.max(at, 0)};
}

function drawPatterns(sx, sy, marked) {
  RUN.patterns.forEach((p, i) => {
    const x = sx(p.x[0]), y = sy(RUN.n === 3 ? p.x[1] : 0);
    if (p.target === 1) el("circle", {cx: x, cy: y, r: 5.5, fill: BLUE});
    else el("rect", {x: x - 5, y: y - 5, width: 10, height: 10, fill: "white", stroke: ORANGE, "stroke-width": 2});
    if (marked.includes(i + 1) || RUN.conflict.includes(i + 1))
      el("circle", {cx: x, cy: y, r: 10, fill: "none", stroke: INK, "stroke-width": 1.5,
                    "stroke-dasharray": marked.includes(i + 1) ? "" : "3 2",
                    class: marked.includes(i + 1) ? "corrected" : "conflict"});
    el("text", {x: x + 9, y: y - 8, "font-size": 11, fill: INK}, p.label + " (" + (i + 1) + ")");
  });
}

// The patterns and the line (two inputs) or threshold (one) of `w`, else
// the weights as bars, in the left half. Returns, for a line that misses
// the view, the output the unit gives everywhere in it, which the state
// line tells, as nothing drawn shows it.
function drawUnit(w, marked) {
  let missed = null;
  const X0 = 70, X1 = 410, Y0 = 30, Y1 = 310;
  el("rect", {x: X0, y: Y0, width: X1 - X0, height: Y1 - Y0, fill: "none", stroke: MUTED});
  if (RUN.n === 3 || RUN.n === 2) {
    const xs = RUN.patterns.map(p => p.x[0]);
    const dx = padded(Math.min(...xs), Math.max(...xs));
    const ys = RUN.n === 3 ? RUN.patterns.map(p => p.x[1]) : [0];
    const dy = padded(Math.min(...ys), Math.max(...ys));
    const sx = scale(dx, X0, X1), sy = scale(dy, Y1, Y0);
    if (w) {
      const a = w[0], b = RUN.n === 3 ? w[1] : 0, c = w[RUN.n - 1];
      // The line a·x + b·y + c = 0 where it crosses the view.
      const ends = [];
      if (b !== 0) for (const x of dx) { const y = -(a * x + c) / b; if (y >= dy[0] && y <= dy[1]) ends.push([x, y]); }
      if (a !== 0) for (const y of dy) { const x = -(b * y + c) / a; if (x >= dx[0] && x <= dx[1]) ends.push([x, y]); }
      if (ends.length >= 2) {
        const [p, q] = [ends[0], ends[ends.length - 1]];
        el("line", {id: "line", x1: sx(p[0]), y1: sy(p[1]), x2: sx(q[0]), y2: sy(q[1]), stroke: INK, "stroke-width": 2.2});
      } else {
        const mid = a * (dx[0] + dx[1]) / 2 + b * (dy[0] + dy[1]) / 2 + c;
        missed = mid > 0 ? 1 : 0;
      }
    }
    drawPatterns(sx, sy, marked);
    el("text", {x: (X0 + X1) / 2, y: Y1 + 28, "text-anchor": "middle", fill: INK}, "x1");
  } else if (w) {
    const most = Math.max(1, ...w.map(Math.abs));
    const sy = scale([-most, most], Y1, Y0), step = (X1 - X0) / w.length;
    el("line", {x1: X0, y1: sy(0), x2: X1, y2: sy(0), stroke: MUTED});
    w.forEach((v, i) => el("rect", {x: X0 + i * step + 1, y: Math.min(sy(v), sy(0)), width: Math.max(step - 2, 1),
                                    height: Math.abs(sy(v) - sy(0)), fill: i + 1 === w.length ? INK : (v > 0 ? BLUE : ORANGE)}));
    el("text", {x: (X0 + X1) / 2, y: Y1 + 28, "text-anchor": "middle", fill: INK}, "w1 ... w" + w.length + ", the bias weight last");
  }
  return missed;
}

// The errors of every epoch kept, the one shown marked, in the right half.
function drawErrors(current) {
  const X0 = 500, X1 = 860, Y0 = 30, Y1 = 310;
  el("rect", {x: X0, y: Y0, width: X1 - X0, height: Y1 - Y0, fill: "none", stroke: MUTED});
  const most = Math.max(1, ...RUN.epochs.map(e => e.errors));
  const sy = scale([0, most * 1.1], Y1, Y0), step = (X1 - X0) / Math.max(RUN.epochs.length, 1);
  RUN.epochs.forEach((e, i) => el("rect", {x: X0 + i * step, y: sy(e.errors), width: Math.max(step - (step > 3 ? 1 : 0), 0.5),
                                           height: Y1 - sy(e.errors), fill: i + 1 === current ? ORANGE : "#4D4D4D",
                                           class: i + 1 === current ? "current" : ""}));
  el("text", {x: (X0 + X1) / 2, y: Y1 + 28, "text-anchor": "middle", fill: INK}, RUN.mistakes + " per epoch");
}

function show() {
  const p = place();
  bySteps.checked = p.steps;
  slider.min = RUN.epochs.length > 0 || p.steps ? 1 : 0;
  slider.max = p.steps ? RUN.steps.length : RUN.epochs.length;
  slider.value = p.at;
  while (live.firstChild) live.removeChild(live.firstChild);
  let w = null, marked = [], text;
  for (const name of ["data-step", "data-pattern", "data-changed"]) state.removeAttribute(name);
  if (p.steps) {
    const s = RUN.steps[p.at - 1];
    w = s.w;
    marked = [s.pattern];
    const e = RUN.epochs.findIndex(c => c.epoch >= s.epoch) + 1;
    drawErrors(e);
    state.setAttribute("data-epoch", s.epoch);
    state.setAttribute("data-step", p.at);
    state.setAttribute("data-pattern", s.pattern);
    state.setAttribute("data-changed", s.changed);
    const label = RUN.patterns[s.pattern - 1].label;
    text = "step " + p.at + " of " + RUN.steps.length + ", epoch " + s.epoch + ": pattern " + label + " (" + s.pattern +
           "), net input " + s.s + (s.changed ? ", the weights corrected" : ", no change");
  } else if (p.at > 0) {
    const e = RUN.epochs[p.at - 1];
    w = e.w;
    marked = RUN.steps.filter(s => s.epoch === e.epoch && s.changed).map(s => s.pattern);
    drawErrors(p.at);
    state.setAttribute("data-epoch", e.epoch);
    state.setAttribute("data-errors", e.errors);
    text = "epoch " + e.epoch + ": " + e.errors + " " + RUN.mistakes + (RUN.width > 1 ? " (the most of its " + RUN.width + " epochs)" : "");
  } else {
    drawErrors(0);
    state.setAttribute("data-epoch", 0);
    text = "no epoch was run";
  }
  if (w) state.setAttribute("data-weights", w.join(","));
  else state.removeAttribute("data-weights");
  const missed = drawUnit(w, marked);
  if (missed === null) state.removeAttribute("data-missed");
  else state.setAttribute("data-missed", missed);
  state.textContent = text + (w ? "; weights (" + w.join(", ") + ")" : "") +
                      (missed === null ? "" : "; the " + (RUN.n === 3 ? "line" : "threshold") +
                       " lies outside the view: output " + missed + " everywhere in it");
}

function go(steps, at) {
  history.replaceState(null, "", "#" + (steps ? "step=" + at : "epoch=" + (RUN.epochs[at - 1] || {epoch: 0}).epoch));
  show();
}
slider.addEventListener("input", () => go(bySteps.checked, +slider.value));
bySteps.addEventListener("change", () => go(bySteps.checked, 1));
for (const [id, move] of [["first", () => 1], ["back", v => v - 1], ["forward", v => v + 1], ["last", () => +slider.max]])
  document.getElementById(id).addEventListener("click", () =>
    go(bySteps.checked, Math.min(Math.max(move(+slider.value), +slider.min), +slider.max)));
window.addEventListener("hashchange", show);
document.getElementById("heading").textContent = RUN.heading;
document.getElementById("outcome").textContent = RUN.outcome;
document.getElementById("proof").textContent = RUN.proof;
show();
)js";

}  // namespace

// Puts the page together from top to bottom in the order the browser needs: elements first, then
// the data, then the script that looks both up. `picture` is inserted as markup without escaping,
// so it has to be a complete SVG document.
std::string html_page(std::string_view text_name, const PlotSet& plot_set,
                      const TrainingRecord& record, const std::string& picture) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  // The title is part of the markup and is escaped for it. The heading, outcome and proof are left
  // as empty elements instead; the script fills them through textContent, which takes its value as
  // text and not as markup.
  page += xml_escaped(heading_text(text_name, record.rule));
  // The ids here are the ones the script looks up, and a renamed one would stop it at its first
  // use. The 880 by 350 of the live drawing goes with the fixed coordinates in drawUnit and
  // drawErrors, which reach 860 across and 338 down. The slider's limits of 1 are only a start, as
  // show() sets them from the run.
  page +=
      "</title>\n<style>\nbody { font-family: DejaVu Sans, Verdana, Arial, sans-serif; color: "
      "#1A1A1A; margin: 20px; }\n#controls { margin: 8px 0; }\n#slider { width: 420px; "
      "vertical-align: middle; }\n#state { display: block; margin: 6px 0; min-height: 1.2em; }\n"
      "</style>\n</head>\n<body>\n<h1 id=\"heading\"></h1>\n<p id=\"outcome\"></p>\n"
      "<p id=\"proof\"></p>\n<div id=\"controls\">\n<button id=\"first\" "
      "title=\"the first\">|&lt;</button>\n<button id=\"back\" title=\"one back\">&lt;</button>\n"
      "<input type=\"range\" id=\"slider\" min=\"1\" max=\"1\" value=\"1\">\n<button "
      "id=\"forward\" title=\"one on\">&gt;</button>\n<button id=\"last\" title=\"the "
      "last\">&gt;|</button>\n<label><input type=\"checkbox\" id=\"by-steps\"> step by "
      "step</label>\n</div>\n<output id=\"state\"></output>\n<svg id=\"live\" "
      "xmlns=\"http://www.w3.org/2000/svg\" width=\"880\" height=\"350\" font-family=\"DejaVu "
      "Sans, Verdana, Arial, sans-serif\" font-size=\"13\"></svg>\n<details>\n<summary>The "
      "whole run</summary>\n";
  // The picture inline, without its XML declaration.
  std::string_view svg = picture;
  // An XML declaration has no place in the body of an HTML page. All of the first line goes; if
  // there were no line break, find would give npos, npos + 1 wraps to 0 and nothing is removed.
  // Only the view is shortened, the caller's string stays whole.
  if (svg.starts_with("<?xml")) {
    svg.remove_prefix(svg.find('\n') + 1);
  }
  // The picture follows the page's own controls. Should an id occur in both, getElementById
  // returns the first in the document, which is the page's.
  page += svg;
  // The JSON is placed directly as a JavaScript expression and needs no parsing step. RUN has to
  // be defined before SCRIPT, whose opening lines already read RUN.steps.
  page += "</details>\n<script>\nconst RUN = ";
  page += run_json(text_name, plot_set, record);
  page += ";\n";
  page += SCRIPT;
  // The script stands at the end of the body because it runs as soon as it is read, and by then
  // all the elements it asks for exist.
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace trainers::plot
