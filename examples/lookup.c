/* SPDX-License-Identifier: MIT */
#include <params/doc.h>
#include <stdio.h>

/* One typed value with its default; any error says the file and line. */
int main(int argc, char **argv) {
    params_doc_error error = {0};
    params_doc *doc;
    long long connections;
    int failed;
    if (argc != 2)
        return 2;
    doc = params_doc_load_file(argv[1], &error);
    connections =
        params_doc_get_int(doc, "global", "max connections", 100, &error);
    failed = error.status != PARAMS_DOC_OK;
    if (failed)
        fprintf(stderr, "%s\n", error.message);
    else
        printf("max connections: %lld\n", connections); /* 200 */
    params_doc_error_clear(&error);
    params_doc_free(doc);
    return failed;
}
