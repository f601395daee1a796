using System;

namespace Demo.Shapes
{
    [Serializable]
    internal sealed class Circle : Shape, IComparable
    {
        private double radius;
        public double Radius { get { return radius; } set { radius = value; } }
        public Circle(double r) : base("circle") { radius = r; }
        public override string ToString() { return "circle"; }
        public int CompareTo(object other) { return 0; }
    }

    public enum Kind { Round, Square = 4 }

    public struct Point { public int X; public int Y; }
}
