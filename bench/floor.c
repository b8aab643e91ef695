/* The plainest C program that does the job of morvas: five answers read with fgets and
 * strtol/strtod, the same geometry, every field formatted by snprintf, the same two files
 * and, as far as printf can match them, the same console bytes. It is the yardstick of
 * bench/run.sh, built there with gcc -O2 -static, and no part of the product: it has no
 * environment rules, no file locking, no diagnostics, and it renders negative zero and
 * values too wide for their field the way printf does.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const double kBohrRadius = 0.529177188873291015625;
static const double kDegreesPerRadian = 57.29577791868205;

static const char kAsteriskLine[] = "     ***********************************************";

static void errorBanner(const char* message) {
  printf("\r\n\r\n%s\r\n%s\r\n%s\r\n\r\n", kAsteriskLine, message, kAsteriskLine);
}

/* One answer line; the run ends quietly at the end of the input. */
static void readLine(char* line, int size) {
  if (!fgets(line, size, stdin)) {
    printf("*ERR* IO-09 I/O failure: end of file\r\n");
    exit(0);
  }
}

static long askInteger(const char* prompt) {
  char line[256];
  for (;;) {
    printf("\r\n   %s", prompt);
    readLine(line, sizeof line);
    long z = strtol(line, NULL, 10);
    if (z > 0 && z <= 94) return z;
    errorBanner("     *** Error *** Atomic Number(Z) (1 < Z < 94) ***");
  }
}

static double askReal(const char* prompt) {
  char line[256];
  printf("\r\n   %s", prompt);
  readLine(line, sizeof line);
  return strtod(line, NULL);
}

/* D20.10 from printf's E format: d.ddddddddddE+xx becomes 0.dddddddddddD+yy. */
static void exponentField(char* out, double x) {
  char digits[32];
  if (x == 0.0) {
    memcpy(out, "    0.0000000000D+00", 20);
    return;
  }
  snprintf(digits, sizeof digits, "%.9E", x);
  const char* p = digits;
  int negative = *p == '-';
  if (negative) ++p;
  int exponent = atoi(p + 12) + 1;
  char body[24];
  int n = snprintf(body, sizeof body, "%s0.%c%.9sD%c%02d", negative ? "-" : "", p[0], p + 2,
                   exponent < 0 ? '-' : '+', abs(exponent));
  memset(out, ' ', 20);
  memcpy(out + 20 - n, body, (size_t)n);
}

int main(void) {
  FILE* coordinates = fopen("morvas.out", "wb");
  FILE* table = fopen("f01", "wb");
  if (!coordinates || !table) {
    printf("*ERR* IO-09 I/O failure: cannot open the output files\r\n");
    return 0;
  }

  printf("\r\n*** Program Morva (Tavrel SPIN version)\r\n*** for A2B6 type molecule (e. g. C2H6)\r\n");
  long a = askInteger("Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? ");
  long b = askInteger("Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ? ");
  double distanceAA = askReal("Input Distance(angstrom), A - A = ? ");
  double distanceAB = askReal("Input Distance(angstrom), A - B = ? ");
  double angle;
  for (;;) {
    angle = askReal("Input Angle(degree)( 90 deg.< Angle < 180 deg.), A-A-B = ? ");
    if (angle > 90.0 && angle < 180.0) break;
    errorBanner("     *** Error *** A-A-B ( 90 deg.< Angle < 180 deg.)");
  }

  const double theta = (angle - 90.0) / kDegreesPerRadian;
  const double q = sqrt(3.0) * 0.5;
  const double dz = sin(theta) * distanceAB;
  const double r = cos(theta) * distanceAB;
  double ang[8][3];
  double bohr[8][3];
  const double units[2][4] = {
      {distanceAA * 0.5, r, dz, 0},
      {distanceAA / kBohrRadius * 0.5, r / kBohrRadius, dz / kBohrRadius, 0},
  };
  for (int u = 0; u < 2; ++u) {
    double(*t)[3] = u == 0 ? ang : bohr;
    const double h = units[u][0], rr = units[u][1], z = units[u][2];
    const double rows[8][3] = {
        {0.0, 0.0, h},          {0.0, 0.0, -h},         {rr, 0.0, z + h},
        {-rr * 0.5, rr * q, z + h}, {-rr * 0.5, -rr * q, z + h}, {-rr, 0.0, -h - z},
        {rr * 0.5, rr * q, -h - z}, {rr * 0.5, -rr * q, -h - z}};
    memcpy(t, rows, sizeof rows);
  }

  char line[128];
  fputs("    8\r\n    1    1    1    1    1    1    1    1\r\n"
        "    1    1    1    1    2    0    2    0\r\n",
        coordinates);
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) exponentField(line + 20 * c, bohr[i][c]);
    snprintf(line + 60, sizeof line - 60, "%5d\r\n", i < 2 ? 1 : 2);
    fputs(line, coordinates);
  }

  fputs("| Z ||NEQ||   X    ||   Y    ||   Z    |\r\n", table);
  for (int i = 0; i < 8; ++i) {
    snprintf(line, sizeof line, "  %3ld %4d%10.5f%10.5f%10.5f\r\n", i < 2 ? a : b, i < 2 ? 1 : 2,
             ang[i][0], ang[i][1], ang[i][2]);
    fputs(line, table);
  }
  fputs("---------------------------------------------\r\n"
        "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1\r\n"
        "---------------------------------------------\r\n"
        "    0     Unit     (0:angstrom  1:atomic)\r\n"
        "    1     Spin     (0:non-spin  1:spin  )\r\n"
        "    0     M.P.     (0:No        1:Yes   )\r\n"
        "20000     Sample Point ( <100000, =0 autoset )\r\n",
        table);
  fclose(coordinates);
  fclose(table);
  return 0;
}
