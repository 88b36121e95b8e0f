/* The libxml2 side of the whole-process parse comparison: reads the file,
   parses it with htmlReadMemory as HTML in UTF-8, counts the nodes, frees
   the tree and exits (parse_file.cpp is the other side). */
#include <stdio.h>
#include <stdlib.h>
#include <libxml/HTMLparser.h>

static long long count_nodes(xmlNodePtr n) {
    long long c = 0;
    for (; n; n = n->next) c += 1 + count_nodes(n->children);
    return c;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: libxml_parse_file FILE\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 2;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* buf = malloc(size ? (size_t)size : 1);
    if (!buf || fread(buf, 1, (size_t)size, f) != (size_t)size) return 2;
    fclose(f);
    htmlDocPtr d = htmlReadMemory(buf, (int)size, argv[1], "UTF-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!d) return 1;
    printf("%lld nodes\n", count_nodes(d->children));
    xmlFreeDoc(d);
    free(buf);
    return 0;
}
