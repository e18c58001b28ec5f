/* The levelling and measuring of one image done through Gwyddion's library,
 * as a whole process to compare tower-batch with: reads an ASCII export
 * (200 header lines, then N x N raw values, one per line), fits a plane to
 * two low areas and subtracts it, fits a paraboloid to the same areas and
 * subtracts it, then prints the RMS roughness of a reference area and the
 * volume over the tower's box. The areas are those of the sample session.
 *   gwyddion-levelling FILE N */
#include <libgwyddion/gwyddion.h>
#include <libprocess/level.h>
#include <libprocess/stats.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kHeaderLines = 200, kZLine = 11, kLengthLine = 85, kServoLine = 101 };

static char* ReadWhole(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* text = malloc((size_t)size + 1);
    if (text && fread(text, 1, (size_t)size, f) != (size_t)size) {
        free(text);
        text = NULL;
    }
    fclose(f);
    if (text) text[size] = '\0';
    return text;
}

/* The number after the key on a header line. */
static double HeaderValue(const char* line) {
    while (*line && *line != ' ' && *line != '\t') ++line;
    return strtod(line, NULL);
}

static void MarkBox(GwyDataField* mask, int x0, int y0, int x1, int y1) {
    gwy_data_field_area_fill(mask, x0, y0, x1 - x0 + 1, y1 - y0 + 1, 1.0);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gwyddion-levelling FILE N\n");
        return 2;
    }
    const int n = atoi(argv[2]);
    char* text = ReadWhole(argv[1]);
    if (!text || n < 2) {
        fprintf(stderr, "gwyddion-levelling: cannot read %s\n", argv[1]);
        return 1;
    }
    gwy_type_init();

    double zVoltToAngstrom = 0, scanSize = 0, servoRange = 0;
    GwyDataField* field = NULL;
    gdouble* data = NULL;
    char* line = text;
    long k = 0;
    for (int number = 1; line && k < (long)n * n; ++number) {
        char* next = strchr(line, '\n');
        if (number == kZLine) zVoltToAngstrom = HeaderValue(line);
        if (number == kLengthLine) scanSize = HeaderValue(line);
        if (number == kServoLine) servoRange = HeaderValue(line);
        if (number == kHeaderLines) {
            field = gwy_data_field_new(n, n, scanSize, scanSize, FALSE);
            data = gwy_data_field_get_data(field);
        }
        if (number > kHeaderLines) {
            data[k++] = ((strtod(line, NULL) / 65536) * 2) * servoRange * zVoltToAngstrom;
        }
        line = next ? next + 1 : NULL;
    }
    free(text);
    if (k != (long)n * n) {
        fprintf(stderr, "gwyddion-levelling: %s holds %ld values\n", argv[1], k);
        return 1;
    }

    GwyDataField* low = gwy_data_field_new_alike(field, TRUE);
    MarkBox(low, 20, 20, 80, 70);
    MarkBox(low, 176, 186, 236, 236);

    gdouble a, bx, by;
    gwy_data_field_area_fit_plane(field, low, 0, 0, n, n, &a, &bx, &by);
    gwy_data_field_plane_level(field, a, bx, by);

    static const gint paraboloid[] = {0, 0, 1, 0, 0, 1, 2, 0, 1, 1, 0, 2};
    gdouble* coeffs = gwy_data_field_area_fit_poly(field, low, 0, 0, n, n, 6, paraboloid, FALSE,
                                                   NULL);
    gwy_data_field_subtract_poly(field, 6, paraboloid, coeffs);

    const double rms = gwy_data_field_area_get_rms(field, NULL, 30, 180, 31, 21);
    const double volume = gwy_data_field_area_get_volume(field, NULL, NULL, 90, 90, 77, 77);
    printf("%.17g, %.17g\n", rms, volume);

    g_free(coeffs);
    g_object_unref(low);
    g_object_unref(field);
    return 0;
}
