/* Greets on the UART at 9600 baud 50 ms after its reset, then sends back every character it
 * receives.
 *
 * For the AT89S52 and AT89S8253 with the board's 12 MHz crystal: timer 2 is the baud-rate
 * generator, 12 MHz / (32 x (65536 - RCAP2)). RCAP2 = 65536 - 39 gives 9615 baud, 0.16 %
 * above 9600. (The AT89S51 has no timer 2, and timer 1 cannot make 9600 baud from 12 MHz.)
 * The text is Windows-1250, the terminal's character set: 0xEC is "e" with caron.
 *
 * Build: sdcc -mmcs51 greeting.c   (gives greeting.ihx, which vornik and vornik-cli load) */

__sfr __at(0x98) SCON;
__sfr __at(0x99) SBUF;
__sfr __at(0xC8) T2CON;
__sfr __at(0xCA) RCAP2L;
__sfr __at(0xCB) RCAP2H;
__sfr __at(0xCC) TL2;
__sfr __at(0xCD) TH2;
__sfr __at(0x89) TMOD;
__sfr __at(0x8A) TL0;
__sfr __at(0x8C) TH0;
__sbit __at(0x8C) TR0;
__sbit __at(0x8D) TF0;
__sbit __at(0x98) RI;
__sbit __at(0x99) TI;

#define RELOAD (65536u - 39u)

static void put(char c) {
    SBUF = c;
    while (!TI) {
    }
    TI = 0;
}

static void say(const char* text) {
    while (*text) {
        put(*text++);
    }
}

/* The UART is set up before the C start-up code clears the RAM, so that characters sent right
 * after the reset are received from their first start bit. Returning 0 lets the start-up code
 * go on as usual. */
unsigned char _sdcc_external_startup(void) {
    SCON = 0x50; /* mode 1: 8 data bits, receiver on */
    RCAP2H = RELOAD >> 8;
    RCAP2L = RELOAD & 0xFF;
    TH2 = RELOAD >> 8;
    TL2 = RELOAD & 0xFF;
    T2CON = 0x34; /* RCLK and TCLK from timer 2, timer 2 running */
    return 0;
}

/* After "Reset MCU" the host sets its line up again, a USB control request of about a
 * millisecond each, and empties its receive queue: a greeting sent at once would be lost or
 * taken at the programming link's rate. Timer 0 counts 50 ms (1 ms is 1000 machine cycles at
 * 12 MHz) before the program speaks. */
static void wait_for_the_host(void) {
    unsigned char ms;
    TMOD = (TMOD & 0xF0) | 0x01; /* timer 0: 16-bit */
    for (ms = 0; ms < 50; ++ms) {
        TH0 = (65536u - 1000u) >> 8;
        TL0 = (65536u - 1000u) & 0xFF;
        TF0 = 0;
        TR0 = 1;
        while (!TF0) {
        }
        TR0 = 0;
    }
}

void main(void) {
    wait_for_the_host();
    say("Ahoj, sv\xEC" "te! Tady AT89 na 9600 Bd.\r\n");
    for (;;) {
        if (RI) {
            char c = SBUF;
            RI = 0;
            put(c);
        }
    }
}
