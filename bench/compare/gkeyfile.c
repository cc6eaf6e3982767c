/* SPDX-License-Identifier: MIT */
/* GLib's GKeyFile: g_key_file_load_from_file, then every group and key
 * (values taken raw, without unescaping). */
#include <glib.h>

#include "driver.h"

/* Counts come from the finished key file, not from the lines as read: GLib merges groups of the
   same name and keeps the last value of a repeated key, so duplicates count once. */
static int parse(const char *path, struct driver_counts *c) {
    GKeyFile *kf = g_key_file_new();
    GError *err = NULL;
    gchar **groups;
    gsize ng = 0, g;
    if (!g_key_file_load_from_file(kf, path, G_KEY_FILE_NONE, &err)) {
        /* driver_fail copies the message into c->why, so this must come before g_error_free. */
        driver_fail(c, err->message);
        g_error_free(err);
        g_key_file_free(kf);
        return 0;
    }
    groups = g_key_file_get_groups(kf, &ng);
    for (g = 0; g < ng; ++g) {
        gsize nk = 0, k;
        gchar **keys = g_key_file_get_keys(kf, groups[g], &nk, NULL);
        c->sections++;
        c->name_bytes += (long)strlen(groups[g]);
        for (k = 0; k < nk; ++k) {
            /* Each value is a fresh copy to free; a NULL still counts as a pair, with 0 value
               bytes. */
            gchar *v = g_key_file_get_value(kf, groups[g], keys[k], NULL);
            c->pairs++;
            c->name_bytes += (long)strlen(keys[k]);
            c->value_bytes += v != NULL ? (long)strlen(v) : 0;
            g_free(v);
        }
        g_strfreev(keys);
    }
    g_strfreev(groups);
    g_key_file_free(kf);
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
