// A component's texts: one has entries in both catalogues, one in neither, one only as a comment.
void show(Catalogue& cat, Text& t) {
    // t.text = cat.tr("Only in a comment");
    t.text = cat.tr("Known text");
    if (t.text.empty())
        t.text = cat.tr("Try once more");
}
