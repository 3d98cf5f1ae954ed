#!/usr/bin/env bash
# How much of the beginner core list (docs/beginner-core-list.md) the game teaches: the share of its
# words that a player works with in the levels (content/scenes) or the quiz banks (content/banks).
#
#   scripts/core-coverage.sh [--missing] [list.md] [content-dir]
#
# A word is worked with when it appears in a text the player has to match, build or choose: a
# picture's word or either text of a text-text pair, a scrambled word or sentence, or the right
# answer of a quiz question (a bank's or a scene's). A word met only in a hint, a question, a wrong
# answer or a follow-up does not count, nor menu and button labels, nor a picture shown as a hint.
# A word of one character counts only as a unit of its own: a whole text, a word of a scrambled
# sentence, or a part of a text between punctuation marks ("一杯茶，謝謝。" holds 謝謝). Inside a
# longer word it does not count (天 in 今天 is not 天). A longer word counts wherever it appears.
#
# In the list, every line "- topic：word、word、..." is a group; "姐姐/姊姊" counts when either form
# is met. Prints each group's figure, then the total; --missing also names the words not met.
set -euo pipefail
export LC_ALL=C.UTF-8

here=$(cd "$(dirname "$0")" && pwd)
show_missing=false
if [ "${1:-}" = "--missing" ]; then
  show_missing=true
  shift
fi
list=${1:-$here/../docs/beginner-core-list.md}
content=${2:-$here/../content}

# Every studied text, one a line.
texts() {
  local scenes
  scenes=$(cat "$content"/scenes/*.scene.yaml | grep -v '^[[:space:]]*#')
  # The words of image-text levels: the items of a picture list.
  grep -oP '^\s*- Images/\K[^\s#]+' <<<"$scenes" || true
  # Texts of pairs and scrambled entries: "key: value" up to the next comma or brace, or a quoted
  # value.
  grep -oP '\b(firstText|secondText|word): \K("[^"]*"|[^,}]*)' <<<"$scenes" |
    sed -e 's/^"//' -e 's/"$//' || true
  # The right answers of a scene's quiz questions.
  grep -oP '\{answer: \K("[^"]*"|[^,}]*)(?=, isCorrect: true\})' <<<"$scenes" | sed -e 's/^"//' -e 's/"$//' || true
  grep -ohP '<Answer\b[^>]*\bcorrect="True"[^>]*>\K[^<]*' "$content"/banks/*.xml || true
}

# The counting, byte-wise so that any awk does it alike: a character of these texts is three or four
# bytes, so a word of one character is at most four.
texts | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | LC_ALL=C awk -v list="$list" -v show="$show_missing" '
function met(w) { return (w in unit) || (length(w) > 4 && index(corpus, w) > 0) }
{
  if ($0 == "") next
  unit[$0] = 1
  whole = $0
  gsub(/ /, "", whole)
  corpus = corpus whole "\n"
  # Words of a scrambled sentence, and the parts between punctuation marks.
  parts = $0
  gsub(/，|。|？|！|、|：|；|「|」|『|』|（|）|“|”|[,.?!:;()]/, " ", parts)
  n = split(parts, piece, " ")
  for (i = 1; i <= n; ++i) unit[piece[i]] = 1
}
END {
  while ((getline line < list) > 0) {
    if (line !~ /^- [^ ]/ || index(line, "：") == 0) continue
    topic = substr(line, 3, index(line, "：") - 3)
    words = substr(line, index(line, "：") + length("："))
    gsub(/ /, "", words)
    n = split(words, entry, "、")
    k = 0
    missing = ""
    for (i = 1; i <= n; ++i) {
      m = split(entry[i], form, "/")
      hit = 0
      for (j = 1; j <= m; ++j) if (met(form[j])) hit = 1
      if (hit) ++k; else missing = missing " " entry[i]
    }
    total += n
    found += k
    if (show == "true" && missing != "") printf "%s %d/%d  missing:%s\n", topic, k, n, missing
    else printf "%s %d/%d\n", topic, k, n
  }
  if (total == 0) { print "no word groups in " list > "/dev/stderr"; exit 1 }
  printf "total %d/%d = %.1f %%\n", found, total, found * 100 / total
}'
