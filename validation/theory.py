#!/usr/bin/python3
"""Classical quasi-steady theory of a burning droplet, with the project's property libraries.

    validation/theory.py --mechanism M [--x-propane X] [--T-inf K] [--P atm] [--Y-O2 Y]

Spherical droplet in a quiescent oxidizer, flame sheet, unity Lewis number, constant properties
(Godsave–Spalding): with the transfer number B = [c_p (T_inf - T_s) + Y_O,inf q/nu] / h_v

  burning-rate constant   K = 8 lambda / (rho_l c_p) ln(1 + B)
  flame temperature       c_p T_f = c_p T_s - h_v + h_v (1 + B) / (1 + Y_O,inf/nu)
  standoff ratio          r_f / r_s = ln(1 + B) / ln(1 + Y_O,inf/nu)
  surface fuel fraction   Y_F,s = (B - Y_O,inf/nu) / (1 + B), the rest stoichiometric products

The surface temperature T_s is the wet-bulb value at which that fuel fraction equals Raoult's law
with the solver's Antoine vapour pressures. Properties follow the rule of Law and Williams
(1972) as commonly applied (e.g. Turns, An Introduction to Combustion, ch. 10): c_p of the fuel
vapour and lambda = 0.4 lambda_F + 0.6 lambda_inf, both at the mean of the surface temperature and
the adiabatic flame temperature, that of the stoichiometric mixture of the fuel vapour at T_s with
the ambient at T_inf in equilibrium over the mechanism's species. The flame-sheet temperature
above is not used there: with c_p of the fuel vapour it comes out far below any flame's.
rho_l and h_v of the liquid at T_s and P (the liquid library; h_v as the solver forms it). q is
the lower heating value of the fuel vapour and nu the stoichiometric oxygen-to-fuel mass ratio.

c_p of the fuel vapour, about four times the air's, overstates the ambient's sensible enthalpy
in B. The wet-bulb temperature is therefore also given without a constant c_p
(enthalpyWetBulb, enthalpyTransferNumber; see enthalpy_wet_bulb), which holds for the
quasi-steady droplet with a flame sheet and unity Lewis number whatever the properties' variation.
innerZoneWetBulb is the wet-bulb temperature with the library's transport (--transport, Mix)
between surface and flame sheet, where the Lewis numbers of the inert products move it (see
inner_zone_wet_bulb).
"""
import argparse
import bisect
import json
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GASPROPS = os.path.join(ROOT, "build", "gas", "gasprops")
LIQUIDPROPS = os.path.join(ROOT, "build", "liquid", "liquidprops")
AIR = "O2:0.21,N2:0.79"


def run_json(args):
    out = subprocess.run(args, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit("theory: %s: %s" % (os.path.basename(args[0]), (out.stderr or out.stdout).strip()))
    return json.loads(out.stdout)


def gas(mech, T, P, X, transport=None):
    """The state and properties gasprops prints; with transport (a model name) also transport."""
    args = [GASPROPS, mech, "--T", repr(T), "--P", repr(P), "--X", X]
    return run_json(args + (["--transport", transport] if transport else []))


def liquid(x_propane, T, P):
    """The liquid library's properties of the liquid (rho, hv, ...) at T and P."""
    return run_json([LIQUIDPROPS, "--x", repr(x_propane), "--T", repr(T), "--P", repr(P)])


def antoine(T, x_propane):
    """The solver's partial vapour pressures [Pa] of propane and n-heptane over the liquid."""
    propane = x_propane * 1e5 * 10 ** (4.53678 - 1149.36 / (T + 24.906))
    heptane = (1 - x_propane) * 1e5 * 10 ** (4.02832 - 1268.636 / (T - 56.199))
    return propane, heptane


def root(f, lo, hi, steps=80):
    """Bisection for f = 0 with f(lo) > 0 > f(hi)."""
    for _ in range(steps):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if f(mid) > 0 else (lo, mid)
    return 0.5 * (lo + hi)


def surface_temperature(mismatch, lo):
    """The temperature above lo where the surface's vapour fraction minus Raoult's, falling with
    T, changes sign (the top of the bracket lowered until the mismatch is negative)."""
    hi = 700.0
    while mismatch(hi) > 0:
        hi -= 1.0
    return root(mismatch, lo, hi)


def surface_fuel_fraction(B, r):
    """Fuel fraction at the surface with unity Lewis number, r = Y_O,inf / nu."""
    return (B - r) / (1.0 + B)


def wet_bulb(fuel, x_propane, P, T_inf, Y_O2, cp, hv):
    """The surface temperature at which the surface fuel fraction equals Raoult's law."""
    r = Y_O2 / fuel.nu

    def mismatch(T):
        B = (cp * (T_inf - T) + Y_O2 * fuel.q / fuel.nu) / hv
        Y = surface_fuel_fraction(B, r)
        X = (Y / fuel.W) / (Y / fuel.W + (1 - Y) / fuel.W_products)
        return X - sum(antoine(T, x_propane)) / P

    return surface_temperature(mismatch, 150.0)


def enthalpy_wet_bulb(mech, fuel, x_propane, P, T_inf, hv_at):
    """The wet-bulb temperature and transfer number of the theory with the gases' own enthalpies in
    place of a constant c_p. With equal diffusivities the total enthalpy h (sensible and chemical)
    is conserved like the fuel-oxygen coupling function, whatever c_p(T) and rho D(r), so
        B = (h_inf - h_s) / (h_s - h_l),   h_l = h_F(T_s) - h_v,
    with h_s the enthalpy of the gas at the surface: the fuel Y_F,s of surface_fuel_fraction, the
    ambient's nitrogen Y_N2,inf / (1 + B) and the stoichiometric products for the rest. This is the
    surface temperature a unity-Lewis-number model must reach; hv_at(T) is the heat of
    vaporisation at T."""
    r = fuel.Y_O2_air / fuel.nu
    h_inf = gas(mech, T_inf, P, AIR)["enthalpy_mass"]
    W_CO2, W_H2O = fuel.W_of["CO2"], fuel.W_of["H2O"]
    products = {"CO2": fuel.C * W_CO2 / (fuel.C * W_CO2 + fuel.H / 2 * W_H2O)}
    products["H2O"] = 1.0 - products["CO2"]

    def surface_state(T):
        state = gas(mech, T, P, AIR)
        h = {k: e * 8314.462618 * T / W for k, e, W in zip(state["species"], state["enthalpy_RT"],
                                                            state["molecular_weights"])}
        h_F = sum(v * fuel.W_of[k] * h[k] for k, v in fuel.x.items()) / fuel.W
        h_l = h_F - hv_at(T)

        def composition(B):
            Y_F = surface_fuel_fraction(B, r)
            Y_N2 = (1.0 - fuel.Y_O2_air) / (1.0 + B)
            return Y_F, Y_N2, 1.0 - Y_F - Y_N2

        def excess(B):
            Y_F, Y_N2, Y_P = composition(B)
            h_s = Y_F * h_F + Y_N2 * h["N2"] + Y_P * sum(v * h[k] for k, v in products.items())
            return B - (h_inf - h_s) / (h_s - h_l)

        B = root(lambda B: -excess(B), r * (1 + 1e-9), 1e3, 100)
        Y_F, Y_N2, Y_P = composition(B)
        moles = Y_F / fuel.W + Y_N2 / fuel.W_of["N2"] + Y_P * sum(v / fuel.W_of[k] for k, v in products.items())
        return B, (Y_F / fuel.W) / moles

    def mismatch(T):
        return surface_state(T)[1] - sum(antoine(T, x_propane)) / P

    T_s = surface_temperature(mismatch, 200.0)
    return T_s, surface_state(T_s)[0]


def inner_zone_wet_bulb(mech, fuel, x_propane, P, T_inf, hv_at, transport="Mix", T_flame=None, steps=40):
    """The wet-bulb temperature of a quasi-steady flame-sheet droplet with the library's transport
    between surface and flame (variable properties, each species its own diffusion coefficient).

    Between surface and sheet the total mass flux of each species is constant: the fuel carries
    all of it, the inerts (CO2, H2O, N2) none. The convected and diffused enthalpy then sum to
    c_p,F times the mass flux, so with xi = mdot int dr / (4 pi r^2 lambda / c_p,F) the energy
    balance integrates to h_F(T) = h_F(T_s) - h_v + h_v e^xi, up to xi_f = ln(1 + (h_F(T_f) -
    h_F(T_s)) / h_v) at the sheet. The species balances in xi need no radius either: with the
    transport's fluxes j_k = -rho (W_k/W) D_k dX_k/dr + Y_k rho V_c and j_k = mdot (e_k - Y_k)
    / (4 pi r^2) (e the fuel's mass fractions, zero for the inerts),
        dX_k/dxi = lambda / (c_p,F rho D_k) (W/W_k) (Y_k G - (e_k - Y_k)),
        G = sum_j (e_j - Y_j)/(W_j D_j) / sum_j Y_j/(W_j D_j),
    integrated from the sheet (no fuel, stoichiometric products, T_f the adiabatic flame
    temperature, or T_flame) back to the surface, whose fuel fraction is then held against
    Raoult's law."""
    probe = gas(mech, 300.0, P, AIR)
    names, W = probe["species"], dict(zip(probe["species"], probe["molecular_weights"]))
    fuel_Y = {k: v * W[k] / fuel.W for k, v in fuel.x.items()}
    grid = [200.0 + 10.0 * i for i in range(331)]  # the fuel vapour's h and c_p up to 3500 K
    table = [gas(mech, T, P, fuel.composition) for T in grid]
    h_table, cp_table = [t["enthalpy_mass"] for t in table], [t["cp_mass"] for t in table]

    def interpolate(x, xs, ys):
        """Linear interpolation in the rising table xs."""
        i = max(0, min(len(xs) - 2, bisect.bisect_right(xs, x) - 1))
        return ys[i] + (x - xs[i]) / (xs[i + 1] - xs[i]) * (ys[i + 1] - ys[i])

    n2 = fuel.o2 * 0.79 / 0.21
    sheet = {"CO2": fuel.C, "H2O": fuel.H / 2, "N2": n2}
    sheet = {k: v / sum(sheet.values()) for k, v in sheet.items()}

    def rates(xi, X, h_s, hv):
        h = h_s - hv + hv * math.exp(xi)
        T, cp_F = interpolate(h, h_table, grid), interpolate(h, h_table, cp_table)
        composition = ",".join("%s:%r" % (k, max(v, 0.0)) for k, v in X.items())
        state = gas(mech, T, P, composition, transport)
        D = dict(zip(names, state["mix_diff_coeffs"]))
        W_mean = state["mean_molecular_weight"]
        Y = {k: X[k] * W[k] / W_mean for k in X}
        e = {k: fuel_Y.get(k, 0.0) for k in X}
        G = sum((e[k] - Y[k]) / (W[k] * D[k]) for k in X) / sum(Y[k] / (W[k] * D[k]) for k in X)
        scale = state["thermal_conductivity"] / (cp_F * state["density"])
        return {k: scale * W_mean / (W[k] * D[k]) * (Y[k] * G - (e[k] - Y[k])) for k in X}

    def surface_fuel(T_s):
        hv = hv_at(T_s)
        h_s = interpolate(T_s, grid, h_table)
        T_f = T_flame or adiabatic_flame_temperature(mech, fuel, T_s, T_inf, P)
        xi = math.log(1 + (interpolate(T_f, grid, h_table) - h_s) / hv)
        X = dict(sheet, **{k: 0.0 for k in fuel.x})
        dxi = -xi / steps
        for _ in range(steps):  # classical Runge-Kutta from the sheet to the surface
            k1 = rates(xi, X, h_s, hv)
            k2 = rates(xi + dxi / 2, {k: X[k] + dxi / 2 * k1[k] for k in X}, h_s, hv)
            k3 = rates(xi + dxi / 2, {k: X[k] + dxi / 2 * k2[k] for k in X}, h_s, hv)
            k4 = rates(xi + dxi, {k: X[k] + dxi * k3[k] for k in X}, h_s, hv)
            X = {k: X[k] + dxi / 6 * (k1[k] + 2 * k2[k] + 2 * k3[k] + k4[k]) for k in X}
            xi += dxi
        return sum(X[k] for k in fuel.x)

    mismatch = lambda T: surface_fuel(T) - sum(antoine(T, x_propane)) / P  # noqa: E731
    T0, T1 = 340.0, 360.0
    m0, m1 = mismatch(T0), mismatch(T1)
    for _ in range(30):  # secant steps: the mismatch is smooth and nearly linear near its root
        T0, T1, m0 = T1, T1 - m1 * (T1 - T0) / (m1 - m0), m1
        m1 = mismatch(T1)
        if abs(T1 - T0) < 1e-3:
            break
    return T1


def inert_lewis_numbers(mech, fuel, T, P):
    """Lewis numbers lambda / (rho c_p D_k) of N2, CO2 and H2O in the inner zone's gas, taken as
    fuel vapour and stoichiometric products in equal moles, with the library's Mix transport."""
    parts = [kv.split(":") for kv in fuel.products.split(",")]
    total = sum(float(v) for _, v in parts)
    X = ",".join("%s:%r" % (k, 0.5 * v) for k, v in fuel.x.items())
    X += "," + ",".join("%s:%r" % (k, 0.5 * float(v) / total) for k, v in parts)
    state = gas(mech, T, P, X, "Mix")
    D = dict(zip(state["species"], state["mix_diff_coeffs"]))
    scale = state["thermal_conductivity"] / (state["density"] * state["cp_mass"])
    return {k: scale / D[k] for k in ("N2", "CO2", "H2O")}


class Fuel:
    """Fuel vapour of the liquid composition: weights, heating value and stoichiometry."""

    def __init__(self, mech, x_propane, P):
        probe = gas(mech, 298.15, P, AIR)
        names, W = probe["species"], dict(zip(probe["species"], probe["molecular_weights"]))
        self.x = {"C3H8": x_propane, "nC7H16": 1 - x_propane}
        self.x = {k: v for k, v in self.x.items() if v > 0}
        self.W = sum(v * W[k] for k, v in self.x.items())
        atoms = {"C3H8": (3, 8), "nC7H16": (7, 16)}
        C = sum(v * atoms[k][0] for k, v in self.x.items())
        H = sum(v * atoms[k][1] for k, v in self.x.items())
        self.C, self.H, self.W_of = C, H, W
        o2 = C + H / 4  # kmol O2 per kmol fuel
        self.o2 = o2
        self.W_air = 0.21 * W["O2"] + 0.79 * W["N2"]
        self.Y_O2_air = 0.21 * W["O2"] / self.W_air
        self.nu = o2 * W["O2"] / self.W
        h = {k: gas(mech, 298.15, P, k + ":1")["enthalpy_mass"] * W[k] for k in ("CO2", "H2O", "O2")}
        h_fuel = sum(v * gas(mech, 298.15, P, k + ":1")["enthalpy_mass"] * W[k] for k, v in self.x.items())
        self.q = (h_fuel + o2 * h["O2"] - C * h["CO2"] - H / 2 * h["H2O"]) / self.W
        # Stoichiometric products of the fuel with air: CO2, H2O and the air's nitrogen.
        n2 = o2 * 0.79 / 0.21
        self.products = "CO2:%r,H2O:%r,N2:%r" % (C, H / 2, n2)
        self.W_products = (C * W["CO2"] + H / 2 * W["H2O"] + n2 * W["N2"]) / (C + H / 2 + n2)
        self.composition = ",".join("%s:%r" % (k, v) for k, v in self.x.items())
        self.names = names


def adiabatic_flame_temperature(mech, fuel, T_s, T_inf, P):
    """Equilibrium temperature at constant enthalpy and pressure of one kmol of fuel vapour at T_s
    mixed with its stoichiometric air at T_inf."""
    n2 = fuel.o2 * 0.79 / 0.21
    m_fuel, m_air = fuel.W, fuel.o2 / 0.21 * fuel.W_air
    h = (m_fuel * gas(mech, T_s, P, fuel.composition)["enthalpy_mass"]
         + m_air * gas(mech, T_inf, P, AIR)["enthalpy_mass"]) / (m_fuel + m_air)
    X = fuel.composition + ",O2:%r,N2:%r" % (fuel.o2, n2)
    T = (m_fuel * T_s + m_air * T_inf) / (m_fuel + m_air)
    for _ in range(20):  # the unburnt mixture's temperature at that enthalpy, by Newton steps
        state = gas(mech, T, P, X)
        step = (h - state["enthalpy_mass"]) / state["cp_mass"]
        T += step
        if abs(step) < 1e-6:
            break
    return run_json([GASPROPS, mech, "--T", repr(T), "--P", repr(P), "--X", X,
                     "--equilibrate", "HP"])["equilibrium"]["T"]


def quasi_steady(mech, x_propane=0.0, T_inf=1200.0, P_atm=1.0, Y_O2=0.233, T_property_flame="adiabatic"):
    """The theory's values; T_property_flame is the flame temperature in the mean temperature of
    the property rule: "adiabatic" (the rule's), "sheet" (the theory's own flame-sheet value) or
    a temperature in K (e.g. a computed peak temperature)."""
    P = P_atm * 101325.0
    fuel = Fuel(mech, x_propane, P)
    r = Y_O2 / fuel.nu
    T_s, T_f = 300.0, 2000.0
    for _ in range(30):
        if T_property_flame == "adiabatic":
            T_rule = adiabatic_flame_temperature(mech, fuel, T_s, T_inf, P)
        else:
            T_rule = T_f if T_property_flame == "sheet" else T_property_flame
        T_mean = 0.5 * (T_s + T_rule)
        cp = gas(mech, T_mean, P, fuel.composition)["cp_mass"]
        lam_F = gas(mech, T_mean, P, fuel.composition, "Mix")["thermal_conductivity"]
        lam_inf = gas(mech, T_mean, P, AIR, "Mix")["thermal_conductivity"]
        lam = 0.4 * lam_F + 0.6 * lam_inf
        hv = liquid(x_propane, T_s, P)["hv"]
        T_s_new = wet_bulb(fuel, x_propane, P, T_inf, Y_O2, cp, hv)
        B = (cp * (T_inf - T_s_new) + Y_O2 * fuel.q / fuel.nu) / hv
        T_f_new = T_s_new + hv * ((1 + B) / (1 + r) - 1) / cp
        converged = abs(T_s_new - T_s) < 1e-3 and abs(T_f_new - T_f) < 1e-2
        T_s, T_f = T_s_new, T_f_new
        if converged:
            break
    rho_l = liquid(x_propane, T_s, P)["rho"]
    T_wb, B_wb = enthalpy_wet_bulb(mech, fuel, x_propane, P, T_inf, lambda T: liquid(x_propane, T, P)["hv"])
    K = 8 * lam / (rho_l * cp) * math.log(1 + B)
    return {"surfaceTemperature": T_s, "flameTemperature": T_f, "ruleFlameTemperature": T_rule,
            "transferNumber": B, "enthalpyWetBulb": T_wb, "enthalpyTransferNumber": B_wb,

            "burningRateConstant": K, "standoffRatio": math.log(1 + B) / math.log(1 + r),
            "cp": cp, "lambda": lam, "rhoLiquid": rho_l, "heatOfVaporisation": hv,
            "heatingValue": fuel.q, "stoichiometricRatio": fuel.nu,
            "propertyRule": "cp of the fuel vapour, lambda = 0.4 lambda_F + 0.6 lambda_air, at (T_s + %s)/2" % {
                "adiabatic": "T_ad", "sheet": "T_f"}.get(T_property_flame, "%.0f K" % T_rule)}


def property_flame(text):
    if text in ("adiabatic", "sheet"):
        return text
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not adiabatic, sheet or a temperature in K" % text)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0], epilog=__doc__.split("\n\n", 1)[1],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--mechanism", default=os.path.join(ROOT, "mechanisms", "propane-heptane-global.yaml"))
    p.add_argument("--x-propane", type=float, default=0.0, help="liquid propane mole fraction")
    p.add_argument("--T-inf", type=float, default=1200.0, help="ambient temperature [K]")
    p.add_argument("--P", type=float, default=1.0, help="pressure [atm]")
    p.add_argument("--Y-O2", type=float, default=0.233, help="ambient oxygen mass fraction")
    p.add_argument("--T-property-flame", default="adiabatic", type=property_flame,
                   help="flame temperature of the property rule's mean: adiabatic (default), sheet, or K")
    p.add_argument("--transport", default="Mix", help="transport model of innerZoneWetBulb (Mix)")
    args = p.parse_args()
    values = quasi_steady(args.mechanism, args.x_propane, args.T_inf, args.P, args.Y_O2, args.T_property_flame)
    P = 101325.0 * args.P
    values["innerZoneWetBulb"] = inner_zone_wet_bulb(
        args.mechanism, Fuel(args.mechanism, args.x_propane, P), args.x_propane, P, args.T_inf,
        lambda T: liquid(args.x_propane, T, P)["hv"], args.transport)
    print(json.dumps(values, indent=2))


if __name__ == "__main__":
    main()
